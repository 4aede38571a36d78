#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The end of the line that starts at `at` (the offset of its CR or LF, or the
// end of the text) and, in next, where the next line starts. CR LF, LF and CR
// all end a line.
std::size_t FindLineEnd(std::string_view text, std::size_t at, std::size_t& next);

// Reads CSV records one at a time, as RFC 4180 writes them: fields split by
// the separator, quoted fields with doubled quotes and line breaks inside
// them; CR LF, LF and CR end a record. It reads leniently, as spreadsheets
// write: a quote inside a field that does not begin with one is kept as text,
// and so is text after a closing quote; a reader that must refuse such
// records asks Malformed().
class CsvReader {
public:
    CsvReader(std::string_view text, char separator) : m_text(text), m_separator(separator) {}

    bool AtEnd() const { return m_at >= m_text.size(); }
    // The line the next record starts on, from 1.
    std::size_t Line() const { return m_line; }
    // Whether a quoted field ran to the end of the text without its closing quote.
    bool Unterminated() const { return m_unterminated; }
    // Whether the record read last held a quote inside an unquoted field or
    // text after a closing quote, which RFC 4180 does not allow.
    bool Malformed() const { return m_malformed; }

    // The next record's fields; an empty line gives one empty field.
    std::vector<std::string> Next();

private:
    void CountLine(char c);

    std::string_view m_text;
    char m_separator;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    bool m_unterminated = false;
    bool m_malformed = false;
};

} // namespace vantorel
