#pragma once

// The line-level rules of the state file, shared by the profile list (line 2
// on) and the whole-file functions (line 1). Internal to the profiles code.

#include <array>
#include <cstddef>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "profiles/CProfile.h"

namespace vantorel::stateformat {

// The ten text members of a profile, in the order the file stores them.
inline constexpr std::array<std::string CProfile::*, 10> kProfileMembers = {
    &CProfile::m_strName,      &CProfile::m_strUrl,         &CProfile::m_strLinkTitle, &CProfile::m_strDescription,
    &CProfile::m_strCategory,  &CProfile::m_strSubcategory, &CProfile::m_strKeywords,  &CProfile::m_strEmail,
    &CProfile::m_strFirstName, &CProfile::m_strLastName,
};

// Reads lines from bytes held in memory, handing out views into them. A line
// is everything up to the next line feed, which is consumed; one carriage
// return right before that line feed belongs to the line end, so files
// written with CR LF line ends read the same as ours. A last line without a
// line feed ends at the end of the data and keeps all its bytes.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes) : m_bytes(bytes) {}

    // The next line into text. At the end of the data text is emptied and the
    // result is false; a line that is present, even an empty one, gives true.
    bool ReadLine(std::string_view& text) {
        if (AtEnd()) {
            text = std::string_view();
            return false;
        }
        const char* start = m_bytes.data() + m_pos;
        const std::size_t available = m_bytes.size() - m_pos;
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', available));
        if (feed == nullptr) {
            m_pos = m_bytes.size();
            text = std::string_view(start, available);
            return true;
        }
        std::size_t length = static_cast<std::size_t>(feed - start);
        m_pos += length + 1;
        if (length > 0 && start[length - 1] == '\r') {
            --length;
        }
        text = std::string_view(start, length);
        return true;
    }
    // True when no byte is left to read.
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    // The bytes not read yet, and a step over some of them (for readers that
    // find lines on their own).
    std::string_view Rest() const { return m_bytes.substr(m_pos); }
    void Skip(std::size_t count) { m_pos += count; }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// Everything the stream still holds, appended to bytes. False when the stream
// had failed already or reports a read error (not merely its end).
bool ReadWholeStream(std::istream& in, std::string& bytes);

// A count line, read the way atoi reads it (ParseLeadingInteger).
long long ParseCount(std::string_view line);

// Writes lines to a stream through a large block buffer.
//
// Two kinds of text cannot be written as they stand:
// - A line feed would end the line early and shift every line behind it, so
//   each line feed inside a text is written as a space. The profile dialog's
//   single-line fields keep line feeds out of profile members, and the profile
//   list refuses sent marks for directory names that hold one, so only texts
//   built by other means meet this rule.
// - A text ending in a carriage return would lose it to the CR LF rule of the
//   reader; such a line is ended with CR LF, which reads back as the text with
//   its carriage return, exactly as text-mode files of other platforms do.
class LineWriter {
public:
    explicit LineWriter(std::ostream& out);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void WriteLine(std::string_view text);
    void WriteCount(std::size_t count);
    // Hands the buffered bytes to the stream and flushes it; false when the
    // stream failed at any point.
    bool Finish();

private:
    void Append(const char* data, std::size_t size);
    void Drain();

    std::ostream& m_out;
    std::unique_ptr<char[]> m_block;
    std::size_t m_used = 0;
};

} // namespace vantorel::stateformat
