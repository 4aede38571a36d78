#pragma once

#include <cstddef>
#include <string_view>

namespace vantorel {

// Looks for the two tags by which a downloaded database is recognised as an
// HTML page (a server's error page, a captive portal): "<HTML>" and "<html>",
// matched exactly as written. The bytes arrive in chunks of any size; the last
// few bytes of each chunk are kept, so a tag split between two chunks is found
// too. Every byte counts, zero bytes included.
class HtmlMarkerScanner {
public:
    // The largest piece the download is cut into before it is looked at,
    // written and parsed.
    static constexpr std::size_t kChunkSize = 4095;

    // Looks at the next chunk. True once a tag has been seen in the stream so
    // far; it stays true.
    bool Feed(std::string_view chunk);
    bool Found() const { return m_found; }

private:
    static constexpr std::size_t kCarry = 5; // one byte less than a tag
    char m_tail[kCarry] = {};
    std::size_t m_tailSize = 0;
    bool m_found = false;

    void KeepTail(std::string_view chunk);
};

} // namespace vantorel
