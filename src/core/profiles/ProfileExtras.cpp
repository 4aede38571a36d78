/*
 * Looks up a profile's skip list and custom fields, and turns the fields into and out of the one
 * text the user edits, with one field per line. Writing fields with valid names and values free of
 * line feeds and of surrounding spaces, tabs and carriage returns, then parsing that text, gives
 * the same fields back. The parser replaces fields only once every line has been accepted.
 */
#include "profiles/ProfileExtras.h"

#include <algorithm>
#include <utility>

namespace vantorel {

// The match is exact, byte for byte, with no case folding or trimming.
bool ProfileExtras::Skips(std::string_view directory) const {
    return std::find(skip.begin(), skip.end(), directory) != skip.end();
}

// Returns the first field with that name. The pointer stays valid only while fields is not
// changed.
const std::string* ProfileExtras::Field(std::string_view name) const {
    for (const CustomField& field : fields) {
        if (field.name == name) {
            return &field.value;
        }
    }
    return nullptr;
}

bool IsCustomFieldName(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    // Any byte outside 'a'-'z', '0'-'9' and '-' fails, so upper case, '_' and non-ASCII bytes are
    // refused.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string FormatCustomFieldLines(const std::vector<CustomField>& fields) {
    std::string text;
    for (const CustomField& field : fields) {
        text += field.name;
        text += '=';
        text += field.value;
        text += '\n';
    }
    return text;
}

namespace {

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// Blank lines still count toward lineNumber, so the number in problem is the line the user sees.
// Fields gather in read and are moved into fields only at the end, which leaves fields untouched
// on any failure.
bool ParseCustomFieldLines(std::string_view text, std::vector<CustomField>& fields, std::string& problem) {
    std::vector<CustomField> read;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        // For a last line with no line feed, end is npos: substr took the rest, and the whole view
        // is consumed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        const std::string where = "Custom fields, line " + std::to_string(lineNumber) + ": ";
        // Only the first '=' splits the line, so "a=b=c" gives the name "a" and the value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem = where + "write the field as name=value.";
            return false;
        }
        const std::string_view name = TrimBlanks(line.substr(0, equals));
        if (!IsCustomFieldName(name)) {
            problem = where + "\"" + std::string(name) +
                      "\" is not a field name. A name is made of lower-case letters, digits and -.";
            return false;
        }
        // Names are compared after trimming, so " x=1" and "x =2" count as the same field.
        const bool again = std::any_of(read.begin(), read.end(), [&](const CustomField& f) { return f.name == name; });
        if (again) {
            problem = where + "the field \"" + std::string(name) + "\" is already given above.";
            return false;
        }
        // The value may be empty: "phone=" gives a field with an empty value.
        read.push_back(CustomField{std::string(name), std::string(TrimBlanks(line.substr(equals + 1)))});
    }
    fields = std::move(read);
    return true;
}

} // namespace vantorel
