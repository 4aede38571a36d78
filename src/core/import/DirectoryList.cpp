/*
 * Turns the bytes of a list file into the addresses it holds, each with the line it starts on, and
 * judges a single entry as a web address. ParseDirectoryList drops a UTF-8 byte order mark and the
 * leading blank and '#' lines. It then tries the first remaining line as a CSV header with a
 * comma, a semicolon and a tab in turn. The first separator that yields a "url" column makes
 * ReadCsv read that column with CsvReader; otherwise ReadLines takes one address per line. Both
 * pass each entry to AddAddress, which stops at kMaxListedAddresses and records one problem.
 * ReadDirectoryListFile checks the size before reading, and NormaliseListedAddress is separate
 * from parsing.
 */
#include "import/DirectoryList.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/AddressText.h"
#include "util/AsciiCase.h"

namespace vantorel {
namespace {

// Cuts only spaces, tabs, form feeds and vertical tabs from both ends; an all-blank text gives an
// empty view.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\f\v");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\f\v");
    return text.substr(first, last - first + 1);
}

// The end of the line that starts at `at` (the offset of its CR or LF, or
// the end of the text) and where the next line starts.
std::size_t LineEnd(std::string_view text, std::size_t at, std::size_t& next) {
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
        next = text.size();
        return text.size();
    }
    next = end + 1;
    // CR LF is one break, so "a\r\nb" gives end 1 and next 3, while a lone CR or LF gives next =
    // end + 1.
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') {
        ++next;
    }
    return end;
}

// Reads CSV records one at a time, as RFC 4180 writes them.
class CsvReader {
public:
    CsvReader(std::string_view text, char separator) : m_text(text), m_separator(separator) {}

    bool AtEnd() const { return m_at >= m_text.size(); }
    std::size_t Line() const { return m_line; }
    bool Unterminated() const { return m_unterminated; }

    // The next record's fields; the line it started on is Line() before the call.
    std::vector<std::string> Next() {
        // A record starts with one empty field, so an empty line yields one empty field rather
        // than none.
        std::vector<std::string> fields(1);
        bool quoted = false;
        bool wasQuoted = false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (quoted) {
                if (c == '"') {
                    // Inside quotes a doubled quote is one literal quote. A single quote ends the
                    // quoting but not the field, so text after it, as in "a"b, is still appended.
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '"') {
                        fields.back() += '"';
                        m_at += 2;
                        continue;
                    }
                    quoted = false;
                } else {
                    // Line breaks inside quotes stay in the field and are counted, so Line() stays
                    // right for the records after it.
                    CountLine(c);
                    fields.back() += c;
                }
                ++m_at;
                continue;
            }
            // A quote opens quoting only at the start of a field, after blanks at most, and those
            // blanks are dropped. wasQuoted stops a quote after an empty quoted field from
            // reopening it, and a quote in mid-field is kept as text.
            if (c == '"' && Trim(fields.back()).empty() && !wasQuoted) {
                fields.back().clear();
                quoted = true;
                wasQuoted = true;
            } else if (c == m_separator) {
                fields.emplace_back();
                wasQuoted = false;
            } else if (c == '\r' || c == '\n') {
                std::size_t next = 0;
                LineEnd(m_text, m_at, next);
                m_at = next;
                ++m_line;
                return fields;
            } else {
                fields.back() += c;
            }
            ++m_at;
        }
        // Reaching the end inside quotes marks the reader as unterminated; the field keeps
        // everything read up to the end.
        m_unterminated = m_unterminated || quoted;
        return fields;
    }

private:
    void CountLine(char c) {
        // A line break inside quotes: CR LF counts once.
        if (c == '\n' || (c == '\r' && (m_at + 1 >= m_text.size() || m_text[m_at + 1] != '\n'))) {
            ++m_line;
        }
    }

    std::string_view m_text;
    char m_separator;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    bool m_unterminated = false;
};

// The position of the url column in a header record, or npos.
std::size_t UrlColumn(const std::vector<std::string>& header) {
    // The first cell whose trimmed, lower-cased text is exactly url wins, so a header naming it
    // twice uses the leftmost.
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (AsciiLower(Trim(header[i])) == "url") {
            return i;
        }
    }
    return std::string::npos;
}

void AddAddress(DirectoryList& list, std::string_view text, std::size_t line, bool& full) {
    // Once the limit is reached each later entry is dropped, but only the first drop adds a
    // message, naming the line where dropping started.
    if (list.addresses.size() >= kMaxListedAddresses) {
        if (!full) {
            list.problems.push_back("Line " + std::to_string(line) + " and those after it were left out: a list holds at most " +
                                    std::to_string(kMaxListedAddresses) + " addresses.");
            full = true;
        }
        return;
    }
    list.addresses.push_back(ListedAddress{std::string(text), line});
}

void ReadCsv(std::string_view text, char separator, std::size_t column, DirectoryList& list) {
    CsvReader reader(text, separator);
    // The header is read again here, since the probe in ParseDirectoryList used a reader of its
    // own.
    reader.Next(); // the header
    bool full = false;
    while (!reader.AtEnd()) {
        const std::size_t line = reader.Line();
        const std::vector<std::string> record = reader.Next();
        // A short record, such as a blank line read as one empty field, has no cell in a later url
        // column and is skipped.
        if (column >= record.size()) {
            continue;
        }
        const std::string_view cell = Trim(record[column]);
        if (!cell.empty()) {
            AddAddress(list, cell, line, full);
        }
    }
    if (reader.Unterminated()) {
        list.problems.push_back("The last quoted field has no closing quote; it was read to the end of the file.");
    }
}

void ReadLines(std::string_view text, DirectoryList& list) {
    bool full = false;
    std::size_t line = 1;
    // Every break is counted, blank and comment lines included, so each address keeps the line
    // number the user sees in the file.
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t next = 0;
        const std::size_t end = LineEnd(text, at, next);
        const std::string_view entry = Trim(text.substr(at, end - at));
        if (!entry.empty() && entry.front() != '#') {
            AddAddress(list, entry, line, full);
        }
        at = next;
    }
}

} // namespace

DirectoryList ParseDirectoryList(std::string_view bytes) {
    DirectoryList list;
    // The byte order mark is dropped first, so it cannot stick to the first line or the header.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    // The first line that is not blank and not a comment decides the kind.
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t next = 0;
        const std::size_t end = LineEnd(bytes, at, next);
        const std::string_view first = Trim(bytes.substr(at, end - at));
        if (!first.empty() && first.front() != '#') {
            break;
        }
        at = next;
    }
    // rest begins at the first line that counts, so the CSV probe reads that line as the header.
    const std::string_view rest = bytes.substr(std::min(at, bytes.size()));
    // The comma is tried first. A header like name;url has no url field when split at commas, so
    // it yields column 1 at the semicolon.
    for (const char separator : {',', ';', '\t'}) {
        CsvReader header(rest, separator);
        const std::size_t column = UrlColumn(header.Next());
        if (column != std::string::npos) {
            list.csv = true;
            ReadCsv(rest, separator, column, list);
            // Lines before the header are comments or blank; count them in.
            const std::size_t skipped = static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + at, '\n'));
            for (ListedAddress& address : list.addresses) {
                address.line += skipped;
            }
            return list;
        }
    }
    // No header names url, so the whole text, from its first byte, is read line by line.
    ReadLines(bytes, list);
    return list;
}

bool ReadDirectoryListFile(const std::filesystem::path& file, DirectoryList& list, std::string& error) {
    std::error_code failed;
    // The size is checked before anything is read, so a file over the limit is refused without
    // loading it.
    if (!std::filesystem::is_regular_file(file, failed)) {
        error = file.string() + " is not a file that can be read.";
        return false;
    }
    const auto size = std::filesystem::file_size(file, failed);
    if (failed) {
        error = file.string() + " cannot be read: " + failed.message() + ".";
        return false;
    }
    if (size > kMaxDirectoryListBytes) {
        error = file.string() + " is larger than a list of addresses may be (" +
                std::to_string(kMaxDirectoryListBytes / (1024 * 1024)) + " MB).";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        error = file.string() + " cannot be opened.";
        return false;
    }
    // The stream is binary, so CR LF reaches the parser as written and the byte order mark stays
    // for ParseDirectoryList to drop.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = file.string() + " cannot be read.";
        return false;
    }
    list = ParseDirectoryList(bytes);
    return true;
}

std::string NormaliseListedAddress(std::string_view text) {
    text = Trim(text);
    // The five-byte view keeps the NUL in the set. A space, tab or line break anywhere after
    // trimming rejects the entry.
    if (text.empty() || text.find_first_of(std::string_view("\0\t\n\r ", 5)) != std::string_view::npos) {
        return {};
    }
    // Any other control byte, or DEL, also rejects it; bytes from 0x80 up pass.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return {};
        }
    }
    std::string address(text);
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) {
        // "mailto:", "javascript:" and their kind: a colon before the path
        // that is not followed by a port number.
        const std::string_view authority = text.substr(0, text.find('/', text.rfind("//", 0) == 0 ? 2 : 0));
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos &&
            (colon + 1 >= authority.size() ||
             authority.find_first_not_of("0123456789", colon + 1) != std::string_view::npos)) {
            return {};
        }
        // "directory.example/add" or "//directory.example": a site's address as people write it.
        address = "http://" + address.substr(address.rfind("//", 0) == 0 ? 2 : 0);
    } else {
        // The scheme is compared without regard to letter case, so an upper-case HTTPS address
        // passes and is kept as written.
        const std::string name = AsciiLower(std::string_view(address).substr(0, scheme));
        if (name != "http" && name != "https") {
            return {};
        }
    }
    // IsWebAddress gives the final judgement; failing it gives an empty string, like every other
    // refusal.
    return IsWebAddress(address) ? address : std::string();
}

} // namespace vantorel
