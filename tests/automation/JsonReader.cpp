/*
 * Reads a fill plan back from JSON text: an array of objects, each with the keys name, index and
 * value in that order. The readers share one position, taken by reference, which each moves past
 * what it consumed; each returns nullopt on the first thing it refuses, leaving the position
 * part-way through. No reader skips whitespace, so only compact JSON with no spaces or newlines is
 * accepted. String escapes are decoded to UTF-8 bytes, and IsWellFormedUtf8 checks byte strings on
 * their own.
 */
#include "JsonReader.h"

#include <cstdint>

namespace vantorel::test {

namespace {

// A small strict JSON reader: just enough to read a fill plan back the way
// JSON.parse would, and to refuse what JSON.parse refuses.


void AppendUtf8(std::string& out, uint32_t cp) {
    // The code point's range picks 1 to 4 bytes; for example U+00E9 becomes 0xC3 0xA9: 0xC0 |
    // (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<uint32_t> ReadHex4(std::string_view json, std::size_t& pos) {
    // Exactly four hex digits of either case, each shifting the value by 4 bits, so "00e9" gives
    // 0xE9; on a bad digit the position is already past it.
    if (pos + 4 > json.size()) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = json[pos++];
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// After "\u": one code unit, or a surrogate pair written as two escapes.
std::optional<uint32_t> ReadUnicodeEscape(std::string_view json, std::size_t& pos) {
    const auto first = ReadHex4(json, pos);
    if (!first || (*first >= 0xDC00 && *first <= 0xDFFF)) {
        return std::nullopt;
    }
    if (*first < 0xD800 || *first > 0xDBFF) {
        return first;
    }
    if (json.substr(pos, 2) != "\\u") {
        return std::nullopt;
    }
    pos += 2;
    const auto second = ReadHex4(json, pos);
    if (!second || *second < 0xDC00 || *second > 0xDFFF) {
        return std::nullopt;
    }
    return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
}

bool Expect(std::string_view json, std::size_t& pos, char c) {
    if (pos < json.size() && json[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<int64_t> ReadInteger(std::string_view json, std::size_t& pos) {
    const bool negative = Expect(json, pos, '-');
    const std::size_t start = pos;
    int64_t value = 0;
    // At most 12 digits, so the value cannot overflow int64; a 13th digit is left unread and fails
    // the caller's next Expect, as a '.' or exponent does.
    while (pos < json.size() && json[pos] >= '0' && json[pos] <= '9' && pos - start < 12) {
        value = value * 10 + (json[pos++] - '0');
    }
    // A lone '-' reads no digits and is refused, and so is a leading zero followed by more digits
    // ("01"); a single "0" or "-0" is accepted.
    if (pos == start || (json[start] == '0' && pos - start > 1)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<FillStep> ReadStep(std::string_view json, std::size_t& pos) {
    FillStep step;
    // Exactly these three keys, in this order; index must be an integer within int32, and name and
    // value must be strings.
    const char* const keys[] = {"name", "index", "value"};
    if (!Expect(json, pos, '{')) {
        return std::nullopt;
    }
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !Expect(json, pos, ',')) {
            return std::nullopt;
        }
        const auto key = ReadJsonString(json, pos);
        if (!key || *key != keys[k] || !Expect(json, pos, ':')) {
            return std::nullopt;
        }
        if (k == 1) {
            const auto index = ReadInteger(json, pos);
            if (!index || *index < INT32_MIN || *index > INT32_MAX) {
                return std::nullopt;
            }
            step.index = static_cast<int32_t>(*index);
            continue;
        }
        const auto text = ReadJsonString(json, pos);
        if (!text) {
            return std::nullopt;
        }
        (k == 0 ? step.name : step.value) = *text;
    }
    if (!Expect(json, pos, '}')) {
        return std::nullopt;
    }
    return step;
}

// Shortest forms only, no surrogates, nothing above U+10FFFF.

} // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[pos]);
        std::size_t length = 0;
        uint32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07u;
        } else {
            return false;
        }
        if (pos + length > bytes.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto byte = static_cast<uint8_t>(bytes[pos + i]);
            if ((byte & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (byte & 0x3Fu);
        }
        // The table is indexed by the sequence's length, so an overlong form such as 0xC0 0x80
        // (which decodes to 0) is refused. Lead bytes 0xF5 to 0xF7 decode above 0x10FFFF and are
        // refused, and lead bytes from 0xF8 up match no pattern.
        const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < shortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::optional<std::string> ReadJsonString(std::string_view json, std::size_t& pos) {
    if (!Expect(json, pos, '"')) {
        return std::nullopt;
    }
    std::string out;
    while (pos < json.size()) {
        const char c = json[pos++];
        if (c == '"') {
            return out;
        }
        // Bytes other than the quote, the backslash and control characters, including bytes of
        // 0x80 and above, are copied unchecked.
        if (static_cast<uint8_t>(c) < 0x20) {
            return std::nullopt; // JSON.parse refuses raw control characters
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= json.size()) {
            return std::nullopt;
        }
        const char escape = json[pos++];
        // The two views pair by position: the escape letter at index i stands for the character at
        // index i of meaning.
        const std::string_view simple = "\"\\/bfnrt";
        const std::string_view meaning = "\"\\/\b\f\n\r\t";
        if (const auto at = simple.find(escape); at != std::string_view::npos) {
            out += meaning[at];
        } else if (escape == 'u') {
            const auto cp = ReadUnicodeEscape(json, pos);
            if (!cp) {
                return std::nullopt;
            }
            AppendUtf8(out, *cp);
        } else {
            return std::nullopt;
        }
    }
    // Running out of input before the closing quote is refused.
    return std::nullopt;
}

std::optional<FillPlan> ReadFillPlanJson(std::string_view json) {
    std::size_t pos = 0;
    FillPlan plan;
    if (!Expect(json, pos, '[')) {
        return std::nullopt;
    }
    // "[]" gives an empty plan; a trailing comma fails because ReadStep then finds ']' instead of
    // '{'.
    if (!Expect(json, pos, ']')) {
        do {
            auto step = ReadStep(json, pos);
            if (!step) {
                return std::nullopt;
            }
            plan.push_back(*step);
        } while (Expect(json, pos, ','));
        if (!Expect(json, pos, ']')) {
            return std::nullopt;
        }
    }
    // Anything after the closing bracket, even whitespace, is refused.
    if (pos != json.size()) {
        return std::nullopt;
    }
    return plan;
}

} // namespace vantorel::test
