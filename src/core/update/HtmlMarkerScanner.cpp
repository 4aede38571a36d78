#include "update/HtmlMarkerScanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel {

namespace {

constexpr std::size_t kTagLength = 6;

bool IsMarkerAt(const char* p) {
    return std::memcmp(p, "<HTML>", kTagLength) == 0 || std::memcmp(p, "<html>", kTagLength) == 0;
}

// One pass over the bytes for both tags. A '<' followed by 'h' or 'H' is rare
// in a database, so the full comparison seldom runs; with SSE2, sixteen
// places are tried at once. Zero bytes are bytes like any other.
bool HoldsMarker(std::string_view bytes) {
    if (bytes.size() < kTagLength) {
        return false;
    }
    const char* p = bytes.data();
    const std::size_t lastStart = bytes.size() - kTagLength;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('<');
    const __m128i small = _mm_set1_epi8('h');
    const __m128i capital = _mm_set1_epi8('H');
    // Each round tries the starts i..i+15 and reads the bytes i..i+16.
    for (; i + 17 <= bytes.size(); i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i candidates = _mm_and_si128(
            _mm_cmpeq_epi8(here, open), _mm_or_si128(_mm_cmpeq_epi8(next, small), _mm_cmpeq_epi8(next, capital)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates)); mask != 0; mask &= mask - 1) {
            const std::size_t start = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (start <= lastStart && IsMarkerAt(p + start)) {
                return true;
            }
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (p[i] == '<' && IsMarkerAt(p + i)) {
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
