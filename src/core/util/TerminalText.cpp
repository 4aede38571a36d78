/*
 * Escapes everything in a text that could act on a terminal, reading it byte by byte. ASCII bytes
 * are handled directly. A byte of 0x80 or more starts a decode with Utf8Sequence: a valid sequence
 * is copied whole unless IsShownAsEscape picks its code point, and a malformed lead byte is
 * escaped alone, with decoding resuming at the next byte.
 */
#include "util/TerminalText.h"

#include <cstdint>

namespace vantorel {
namespace {

const char kHex[] = "0123456789abcdef";

void AppendByte(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

void AppendCodePoint(std::string& out, std::uint32_t code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(code >> shift) & 0xF];
    }
}

bool IsShownAsEscape(std::uint32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The length of the valid UTF-8 sequence at text[at] that is not ASCII, and
// its code point; 0 when the bytes there are not one.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // Two-byte leads start at 0xC2 and four-byte leads stop at 0xF4. This keeps out 0xC0, 0xC1 and
    // 0xF5 upward, which could only be overlong or out of range.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    }
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF.
    if ((length == 3 && code < 0x800) || (code >= 0xD800 && code <= 0xDFFF) || (length == 4 && code < 0x10000) ||
        code > 0x10FFFF) {
        return 0;
    }
    return length;
}

} // namespace

std::string TerminalText(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // DEL and every C0 control are escaped. A line feed is escaped only when keepLineFeeds
            // is false.
            if ((byte < 0x20 && !(byte == '\n' && keepLineFeeds)) || byte == 0x7F) {
                AppendByte(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        std::uint32_t code = 0;
        const std::size_t length = Utf8Sequence(text, i, code);
        // Only the lead byte is escaped: in 0xE9 followed by "a", the "a" is then kept as an
        // ordinary character.
        if (length == 0) {
            AppendByte(out, byte);
            ++i;
        } else {
            if (IsShownAsEscape(code)) {
                AppendCodePoint(out, code);
            } else {
                out.append(text.substr(i, length));
            }
            i += length;
        }
    }
    return out;
}

} // namespace vantorel
