#pragma once

// The line-level rules of the state file, shared by the profile list (line 2
// on) and the whole-file functions (line 1). Internal to the profiles code.

#include <array>
#include <cstddef>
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

// Reads lines from a stream in large blocks. A line is everything up to the
// next line feed, which is consumed; one carriage return right before that
// line feed belongs to the line end, so files written with CR LF line ends
// read the same as ours. A last line without a line feed ends at the end of
// the data and keeps all its bytes. The reader may take bytes from the stream
// beyond the last line it hands out.
class LineReader {
public:
    explicit LineReader(std::istream& in);

    // The next line into text. At the end of the data text is emptied and the
    // result is false; a line that is present, even an empty one, gives true.
    bool ReadLine(std::string& text);
    // The same, without a copy where it can: the view stays valid until the
    // next call.
    bool ReadLine(std::string_view& text);
    // True when no byte is left to read.
    bool AtEnd();
    // True when the stream reported a read error (not merely its end).
    bool Failed() const { return m_in.bad(); }

private:
    bool Fill();

    std::istream& m_in;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_exhausted = false;
    std::string m_spill; // a line that spans two blocks
};

// A count line, read the way atoi reads it (ParseLeadingInteger).
long long ParseCount(const std::string& line);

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
