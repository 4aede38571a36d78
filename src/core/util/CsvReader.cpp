/*
 * Splits CSV text into records: Next walks from the saved offset, toggling between quoted and
 * unquoted states, and stops at the first line break outside quotes, where FindLineEnd steps over
 * CR LF as one break. Next counts that break, while CountLine counts breaks inside quoted fields.
 */
#include "util/CsvReader.h"

namespace vantorel {

namespace {

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\f\v") == std::string_view::npos;
}

} // namespace

std::size_t FindLineEnd(std::string_view text, std::size_t at, std::size_t& next) {
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
        next = text.size();
        return text.size();
    }
    next = end + 1;
    // For "a\r\nb" with at 0, end is 1 and next becomes 3.
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') {
        ++next;
    }
    return end;
}

std::vector<std::string> CsvReader::Next() {
    // One field to start, so an empty line gives one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    bool wasQuoted = false;
    m_malformed = false;
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        if (quoted) {
            if (c == '"') {
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '"') {
                    fields.back() += '"';
                    m_at += 2;
                    continue;
                }
                quoted = false;
            } else {
                CountLine(c);
                fields.back() += c;
            }
            ++m_at;
            continue;
        }
        // Only a quote after blanks alone opens a field, dropping the blanks; wasQuoted keeps a
        // later quote in that field from reopening it.
        if (c == '"' && IsBlank(fields.back()) && !wasQuoted) {
            fields.back().clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == m_separator) {
            fields.emplace_back();
            wasQuoted = false;
        } else if (c == '\r' || c == '\n') {
            std::size_t next = 0;
            FindLineEnd(m_text, m_at, next);
            m_at = next;
            ++m_line;
            return fields;
        } else {
            m_malformed = m_malformed || c == '"' || wasQuoted;
            fields.back() += c;
        }
        ++m_at;
    }
    // The flag stays set once a record ends inside quotes.
    m_unterminated = m_unterminated || quoted;
    return fields;
}

void CsvReader::CountLine(char c) {
    // A line break inside quotes: CR LF counts once.
    if (c == '\n' || (c == '\r' && (m_at + 1 >= m_text.size() || m_text[m_at + 1] != '\n'))) {
        ++m_line;
    }
}

} // namespace vantorel
