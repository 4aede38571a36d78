/*
 * Works out which encoding a browser would decode an HTML page with. DeclaredEncoding checks for a
 * byte order mark first. It then reads the charset in the Content-Type value with CharsetParameter
 * and maps it through EncodingForLabel, which looks the label up in kEncodings. Only when that
 * yields nothing known does MetaEncoding scan the page's first bytes. That scan skips comments,
 * reads each start tag's attributes with ReadAttributes and asks EncodingOfMeta about each meta
 * tag. EncodingOfMeta resolves its label through EncodingForLabel as well. An unknown label always
 * yields an empty text, so the next source in line still gets its say.
 */
#include "automation/PageEncoding.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

// The labels browsers know for each encoding they decode (after the Encoding
// Standard), by the name glibc's iconv gives the encoding. Left out: the UTF-16
// labels (see the header) and the labels browsers refuse to decode at all.
struct EncodingLabels {
    // The name handed back unchanged by EncodingForLabel when one of this entry's labels matches.
    const char* encoding;
    const char* labels; // separated by single spaces, in lower case
};

// EncodingForLabel walks these entries in order and stops at the first match, so a label listed
// under two encodings would map to the earlier one.
const EncodingLabels kEncodings[] = {
    {kUtf8Encoding, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
                   "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
                   "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8", "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
                   "iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "koi8-ru koi8-u"},
    {"MACINTOSH", "csmacintosh mac macintosh x-mac-roman"},
    {"WINDOWS-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"WINDOWS-1250", "cp1250 windows-1250 x-cp1250"},
    {"WINDOWS-1251", "cp1251 windows-1251 x-cp1251"},
    {"WINDOWS-1252", "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
                     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"WINDOWS-1253", "cp1253 windows-1253 x-cp1253"},
    {"WINDOWS-1254", "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
                     "latin5 windows-1254 x-cp1254"},
    {"WINDOWS-1255", "cp1255 windows-1255 x-cp1255"},
    {"WINDOWS-1256", "cp1256 windows-1256 x-cp1256"},
    {"WINDOWS-1257", "cp1257 windows-1257 x-cp1257"},
    {"WINDOWS-1258", "cp1258 windows-1258 x-cp1258"},
    {"MAC-CYRILLIC", "x-mac-cyrillic x-mac-ukrainian"},
    {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"GB18030", "gb18030"},
    {"BIG5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {"CP932", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"CP949", "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 "
              "windows-949"},
};

// How much of a page browsers look through for a meta element.
constexpr std::size_t kPrescanBytes = 1024;

// The five characters HTML treats as white space; unlike std::isspace, a vertical tab is not among
// them.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// An all-space text comes back empty.
std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Gives the first non-space position at or after `at`, or text.size() when only spaces remain.
std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    return at;
}

// The charset named in a Content-Type value ("text/html; charset=latin1"), in
// the way browsers read it from a meta element's content; empty when none is.
std::string_view CharsetParameter(std::string_view lowerValue) {
    // The value must already be lower case, since "charset" is matched exactly. For example,
    // "text/html; charset = 'latin1'" skips the spaces around '=' and gives latin1 from inside the
    // quotes.
    std::size_t at = 0;
    while ((at = lowerValue.find("charset", at)) != std::string_view::npos) {
        at = SkipSpace(lowerValue, at + 7);
        // A "charset" not followed by '=' is passed over, and the search resumes after it. So
        // "charsetx; charset=utf-8" still yields utf-8.
        if (at >= lowerValue.size() || lowerValue[at] != '=') {
            continue;
        }
        at = SkipSpace(lowerValue, at + 1);
        if (at < lowerValue.size() && (lowerValue[at] == '"' || lowerValue[at] == '\'')) {
            const std::size_t end = lowerValue.find(lowerValue[at], at + 1);
            // An unclosed quote gives an empty text, and later occurrences are not tried.
            return end == std::string_view::npos ? std::string_view() : lowerValue.substr(at + 1, end - at - 1);
        }
        std::size_t end = at;
        // An unquoted value ends at white space or ';'.
        while (end < lowerValue.size() && !IsSpace(lowerValue[end]) && lowerValue[end] != ';') {
            ++end;
        }
        return lowerValue.substr(at, end - at);
    }
    return {};
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A linear search that gives the first attribute with that name, or null.
const std::string* Find(const Attributes& attributes, std::string_view name) {
    for (const auto& [attributeName, value] : attributes) {
        if (attributeName == name) {
            return &value;
        }
    }
    return nullptr;
}

// Reads the attributes of the tag whose name ends at `at`, names and values in
// lower case, the first of equal names kept. Gives the position after the tag's
// '>', or npos when the tag does not end in `text`.
std::size_t ReadAttributes(std::string_view text, std::size_t at, Attributes& attributes) {
    const auto isNameEnd = [](char c) { return IsSpace(c) || c == '=' || c == '>' || c == '/'; };
    while (true) {
        // Slashes between attributes are skipped like spaces, so "<meta/charset=x>" still reads
        // charset.
        while (at < text.size() && (IsSpace(text[at]) || text[at] == '/')) {
            ++at;
        }
        if (at >= text.size()) {
            // Running out of text before '>' gives npos, and MetaEncoding ends its scan on it.
            return std::string_view::npos;
        }
        if (text[at] == '>') {
            return at + 1;
        }
        // The first character always joins the name, even '='. This guarantees each pass moves
        // forward.
        const std::size_t nameStart = at++; // a name may start with '='
        while (at < text.size() && !isNameEnd(text[at])) {
            ++at;
        }
        const std::string name = AsciiLower(text.substr(nameStart, at - nameStart));
        // An attribute without '=' keeps an empty value.
        std::string_view value;
        at = SkipSpace(text, at);
        if (at < text.size() && text[at] == '=') {
            at = SkipSpace(text, at + 1);
            if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
                const std::size_t end = text.find(text[at], at + 1);
                if (end == std::string_view::npos) {
                    return std::string_view::npos;
                }
                value = text.substr(at + 1, end - at - 1);
                at = end + 1;
            } else {
                const std::size_t start = at;
                // An unquoted value runs up to white space or '>', so a '/' becomes part of it.
                while (at < text.size() && !IsSpace(text[at]) && text[at] != '>') {
                    ++at;
                }
                value = text.substr(start, at - start);
            }
        }
        // Of repeated names, only the first counts, as ReadAttributes' contract says.
        if (Find(attributes, name) == nullptr) {
            attributes.emplace_back(name, AsciiLower(value));
        }
    }
}

// The encoding one meta element declares; empty when it declares none known.
std::string EncodingOfMeta(const Attributes& attributes) {
    // A charset attribute decides on its own. If its label is unknown, the result is empty and
    // http-equiv on the same tag is not consulted.
    if (const std::string* charset = Find(attributes, "charset")) {
        return EncodingForLabel(*charset);
    }
    const std::string* httpEquiv = Find(attributes, "http-equiv");
    const std::string* content = Find(attributes, "content");
    // The values were lowered by ReadAttributes, so only the surrounding spaces need trimming
    // here.
    if (httpEquiv != nullptr && content != nullptr && TrimSpace(*httpEquiv) == "content-type") {
        return EncodingForLabel(CharsetParameter(*content));
    }
    return {};
}

// True when the name follows '<' in any letter case and is followed by white space or '/'. So
// "<metadata " does not count, and neither does a bare "<meta>", which has no attributes to read
// anyway.
bool StartsTag(std::string_view text, std::size_t at, std::string_view name) {
    const std::size_t end = at + 1 + name.size();
    return end < text.size() && AsciiLower(text.substr(at + 1, name.size())) == name &&
           (IsSpace(text[end]) || text[end] == '/');
}

// Looks through the page's start as browsers do before they decode it: tags and
// their attributes are skipped whole, so that only a real meta element counts.
std::string MetaEncoding(std::string_view page) {
    // Only the first kPrescanBytes are searched. A tag cut off at that limit makes ReadAttributes
    // give npos, which ends the scan.
    const std::string_view head = page.substr(0, kPrescanBytes);
    std::size_t at = 0;
    // The `at < head.size()` test also stops the loop once a comment or tag end was npos.
    while (at < head.size() && (at = head.find('<', at)) != std::string_view::npos) {
        if (head.compare(at, 4, "<!--") == 0) {
            // The search for "-->" starts two bytes in, so "<!-->" counts as a whole comment: at
            // 0, "-->" is found at 2, and the scan resumes at 5. An unclosed comment ends the
            // scan.
            const std::size_t end = head.find("-->", at + 2);
            at = end == std::string_view::npos ? end : end + 3;
            continue;
        }
        // Only '<' followed by a letter starts a tag.
        const bool isTag = at + 1 < head.size() && std::isalpha(static_cast<unsigned char>(head[at + 1]));
        if (!isTag) {
            ++at; // markup declarations and end tags hold no meta element
            continue;
        }
        std::size_t nameEnd = at + 1;
        while (nameEnd < head.size() && !IsSpace(head[nameEnd]) && head[nameEnd] != '/' && head[nameEnd] != '>') {
            ++nameEnd;
        }
        Attributes attributes;
        // Attributes are read for every tag, not only meta. This way a '>' or '<' inside another
        // tag's quoted value cannot be mistaken for markup.
        const std::size_t tagEnd = ReadAttributes(head, nameEnd, attributes);
        if (StartsTag(head, at, "meta")) {
            std::string encoding = EncodingOfMeta(attributes);
            // A meta element declaring nothing known is passed over, and the scan goes on to later
            // tags.
            if (!encoding.empty()) {
                return encoding;
            }
        }
        at = tagEnd;
    }
    return {};
}

// A text shorter than the prefix never matches, because substr then gives fewer bytes than the
// prefix holds.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// Trims and lowers the label first, so " Latin1 " finds latin1 in the WINDOWS-1252 entry. An empty
// label matches nothing.
std::string EncodingForLabel(std::string_view label) {
    const std::string wanted = AsciiLower(TrimSpace(label));
    if (wanted.empty()) {
        return {};
    }
    for (const EncodingLabels& entry : kEncodings) {
        const std::string_view labels = entry.labels;
        for (std::size_t at = 0; at < labels.size();) {
            // The last label has no trailing space: find gives npos, and std::min clamps that to
            // the list's end.
            const std::size_t end = std::min(labels.find(' ', at), labels.size());
            if (labels.substr(at, end - at) == wanted) {
                return entry.encoding;
            }
            at = end + 1;
        }
    }
    return {};
}

std::string DeclaredEncoding(std::string_view contentType, std::string_view page) {
    // A UTF-8 byte order mark overrides every declaration.
    if (StartsWith(page, "\xEF\xBB\xBF")) {
        return kUtf8Encoding;
    }
    // With a UTF-16 byte order mark, header and meta declarations are ignored and the result is
    // empty.
    if (StartsWith(page, "\xFE\xFF") || StartsWith(page, "\xFF\xFE")) {
        return {}; // UTF-16, whatever else is declared
    }
    // The header value is lowered here because CharsetParameter matches "charset" in lower case
    // only.
    std::string encoding = EncodingForLabel(CharsetParameter(AsciiLower(contentType)));
    return encoding.empty() ? MetaEncoding(page) : encoding;
}

} // namespace vantorel
