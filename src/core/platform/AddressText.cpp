/*
 * Reads address text without a full URL parser. The reading follows a browser: outer spaces and
 * control bytes are skipped, tabs and line breaks are dropped, and case is ignored in the scheme.
 * AddressScheme feeds the script check, the openable and refused checks for database addresses,
 * and the program-page case of the site match. WebAuthority and WebAddressHost take the host of an
 * http or https address. SiteName turns hosts into the form IsSubmissionSite compares.
 * EscapeBytesOutsideUtf8 walks the text with Utf8SequenceLength and percent-escapes any byte that
 * begins no valid sequence.
 */
#include "platform/AddressText.h"

#include <cctype>
#include <optional>

namespace vantorel {

namespace {

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // A zero byte fails this test and falls to the final return of 0, so it is escaped as %00.
    if (lead >= 0x01 && lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and 0x80–0xBF are continuation bytes,
    // so all of these fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // "E0 80 80" is refused, because its second byte 0x80 is below 0xA0.
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text gives 0. Its lead is escaped, and each
    // continuation byte after it is then a lead of its own and is escaped too: a final lone "\xC3"
    // becomes "%C3".
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        // Only the second byte has a narrowed range; every later byte must lie in 0x80–0xBF.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string EscapeBytesOutsideUtf8(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(address.size());
    for (std::size_t at = 0; at < address.size();) {
        const std::size_t length = Utf8SequenceLength(address, at);
        if (length > 0) {
            escaped.append(address.substr(at, length));
            at += length;
            continue;
        }
        // Latin-1 "é" (0xE9) followed by 'x' fails as a three-byte lead, so 0xE9 >> 4 = 14 and
        // 0xE9 & 0x0F = 9 give "%E9". A '%' already in the text is ASCII and stays as it is.
        const auto byte = static_cast<unsigned char>(address[at++]);
        escaped += '%';
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0x0F];
    }
    return escaped;
}

bool IsScriptAddress(std::string_view address) {
    return AddressScheme(address) == "javascript";
}

namespace {

// The authority of an http or https address: what lies between "//" and the
// path; none for any other address.
std::optional<std::string_view> WebAuthority(std::string_view address) {
    const auto startsWith = [&](std::string_view scheme) {
        if (address.size() < scheme.size()) {
            return false;
        }
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) {
                return false;
            }
        }
        return true;
    };
    std::size_t skip = 0;
    if (startsWith("http://")) {
        skip = 7;
    } else if (startsWith("https://")) {
        skip = 8;
    } else {
        return std::nullopt;
    }
    const std::string_view rest = address.substr(skip);
    return rest.substr(0, rest.find_first_of("/?#\\"));
}

} // namespace

bool IsWebAddress(std::string_view address) {
    // The explicit length 5 keeps the NUL inside the set, which a string_view built from the
    // literal alone would cut off.
    if (address.find_first_of(std::string_view("\0\t\n\r ", 5)) != std::string_view::npos) {
        return false;
    }
    return !WebAddressHost(address).empty();
}

std::string WebAddressHost(std::string_view address) {
    const std::optional<std::string_view> authority = WebAuthority(address);
    if (!authority) {
        return {};
    }
    std::string_view host = *authority;
    const std::size_t at = host.rfind('@');
    if (at != std::string_view::npos) {
        host = host.substr(at + 1);
    }
    if (!host.empty() && host.front() == '[') {
        // A bracketed host keeps its brackets up to ']', so "[::1]:80" gives "[::1]". Without a
        // ']', the rest of the authority is kept whole.
        return std::string(host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1));
    }
    return std::string(host.substr(0, host.find(':')));
}

namespace {

// The address as a browser reads it: without leading and trailing spaces and
// control characters, and without tabs and line breaks anywhere.
std::string BrowserReadAddress(std::string_view address) {
    std::size_t begin = 0;
    std::size_t end = address.size();
    // Every byte up to 0x20 is trimmed, spaces and controls alike. DEL and bytes from 0x80 up are
    // kept.
    while (begin < end && static_cast<unsigned char>(address[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(address[end - 1]) <= 0x20) {
        --end;
    }
    std::string read;
    for (std::size_t i = begin; i < end; ++i) {
        // Inner tabs and line breaks are dropped, so "java\tscript:" reads as "javascript:".
        if (address[i] != '\t' && address[i] != '\n' && address[i] != '\r') {
            read += address[i];
        }
    }
    return read;
}

// A host as the fill compares it: lower case, without a final dot and
// without a leading "www.".
std::string SiteName(std::string host) {
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    if (host.rfind("www.", 0) == 0) {
        host.erase(0, 4);
    }
    return host;
}

constexpr const char* kProgramScheme = "vantorel";

} // namespace

std::string AddressScheme(std::string_view address) {
    const std::string read = BrowserReadAddress(address);
    const std::size_t colon = read.find(':');
    // The scheme must start with a letter before the first colon: ":x" and "1a:x" give "", while
    // "C:\x" gives "c".
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(read[0]))) {
        return {};
    }
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(read[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

bool IsOpenableDatabaseAddress(std::string_view address) {
    const std::string scheme = AddressScheme(address);
    return scheme == "http" || scheme == "https" || scheme == kProgramScheme;
}

bool IsRefusedDatabaseAddress(std::string_view address) {
    return !AddressScheme(address).empty() && !IsOpenableDatabaseAddress(address);
}

bool IsSubmissionSite(std::string_view submissionAddress, std::string_view pageAddress) {
    if (AddressScheme(submissionAddress) == kProgramScheme) {
        return AddressScheme(pageAddress) == kProgramScheme;
    }
    const std::string submissionSite = SiteName(WebAddressHost(BrowserReadAddress(submissionAddress)));
    return !submissionSite.empty() && SiteName(WebAddressHost(BrowserReadAddress(pageAddress))) == submissionSite;
}

} // namespace vantorel
