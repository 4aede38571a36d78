#include "automation/JsonString.h"

#include <cstdint>

namespace vantorel {

namespace {

const char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The well-formed UTF-8 sequences: the length a lead byte announces and the
// range its second byte must fall in (later bytes are always 80..BF). The
// narrower second-byte ranges exclude overlong forms, surrogates and code
// points above U+10FFFF.
struct LeadByte {
    std::size_t length;
    uint8_t secondMin;
    uint8_t secondMax;
};

LeadByte ClassifyLeadByte(uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0}; // a continuation byte, C0, C1 or F5..FF: never a lead
}

// How many bytes at `pos` form a well-formed multi-byte sequence; when they do
// not, the negative length of the maximal ill-formed subpart there (at least 1).
long WellFormedLength(std::string_view bytes, std::size_t pos) {
    const LeadByte lead = ClassifyLeadByte(static_cast<uint8_t>(bytes[pos]));
    if (lead.length == 0) {
        return -1;
    }
    for (std::size_t i = 1; i < lead.length; ++i) {
        const uint8_t min = i == 1 ? lead.secondMin : 0x80;
        const uint8_t max = i == 1 ? lead.secondMax : 0xBF;
        if (pos + i >= bytes.size()) {
            return -static_cast<long>(i);
        }
        const auto byte = static_cast<uint8_t>(bytes[pos + i]);
        if (byte < min || byte > max) {
            return -static_cast<long>(i);
        }
    }
    return static_cast<long>(lead.length);
}

void AppendAsciiEscaped(std::string& out, char c) {
    static const char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20) {
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    } else {
        out += c;
    }
}

} // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<uint8_t>(bytes[pos]) < 0x80) {
            AppendAsciiEscaped(out, bytes[pos]);
            ++pos;
            continue;
        }
        const long length = WellFormedLength(bytes, pos);
        if (length < 0) {
            out += kReplacementCharacter;
            pos += static_cast<std::size_t>(-length);
            continue;
        }
        const std::string_view sequence = bytes.substr(pos, static_cast<std::size_t>(length));
        if (sequence == "\xE2\x80\xA8") {
            out += "\\u2028";
        } else if (sequence == "\xE2\x80\xA9") {
            out += "\\u2029";
        } else {
            out += sequence;
        }
        pos += sequence.size();
    }
    out += '"';
}

std::string ToJsonString(std::string_view bytes) {
    std::string out;
    AppendJsonString(out, bytes);
    return out;
}

} // namespace vantorel
