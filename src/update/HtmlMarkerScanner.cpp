#include "update/HtmlMarkerScanner.h"

#include <algorithm>
#include <cstring>

namespace vantorel {

namespace {

constexpr std::string_view kMarkers[] = {"<HTML>", "<html>"};

bool HoldsMarker(std::string_view bytes) {
    for (std::string_view marker : kMarkers) {
        // memmem, unlike a C string search, does not stop at a zero byte.
        if (::memmem(bytes.data(), bytes.size(), marker.data(), marker.size()) != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

bool HtmlMarkerScanner::Feed(std::string_view chunk) {
    if (m_found || chunk.empty()) {
        return m_found;
    }
    // A tag that straddles the border has at most five bytes on either side:
    // the kept tail and the chunk's first five bytes together hold it.
    char border[2 * kCarry];
    const std::size_t head = std::min(chunk.size(), kCarry);
    std::memcpy(border, m_tail, m_tailSize);
    std::memcpy(border + m_tailSize, chunk.data(), head);
    m_found = HoldsMarker(std::string_view(border, m_tailSize + head)) || HoldsMarker(chunk);
    KeepTail(chunk);
    return m_found;
}

void HtmlMarkerScanner::KeepTail(std::string_view chunk) {
    if (chunk.size() >= kCarry) {
        std::memcpy(m_tail, chunk.data() + chunk.size() - kCarry, kCarry);
        m_tailSize = kCarry;
        return;
    }
    // A short chunk: the new tail is the end of the old tail followed by it.
    const std::size_t keepOld = std::min(m_tailSize, kCarry - chunk.size());
    std::memmove(m_tail, m_tail + m_tailSize - keepOld, keepOld);
    std::memcpy(m_tail + keepOld, chunk.data(), chunk.size());
    m_tailSize = keepOld + chunk.size();
}

} // namespace vantorel
