/*
 * Builds two tables once, in the constructor, by scanning the raw bytes: the offset where each
 * line starts and the offset of each start tag's '<'. The query methods then read those tables and
 * the kept view of the text; the view is held, not copied, so the text must outlive the map. The
 * scan jumps from each '<' to the end of the construct it opens, using SkipPast, SkipDeclaration
 * or SkipTag. That way the next search for '<' never lands inside a comment, CDATA section,
 * processing instruction, declaration or quoted attribute value.
 */
#include "checks/XmlSourceMap.h"

#include <algorithm>

namespace vantorel {
namespace {

// A byte that may continue a tag name: anything but whitespace, '=', '/', angle brackets and
// quotes. TagNameIs uses it so that 'item' does not match '<items>'.
bool IsNameChar(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '=' && c != '/' && c != '>' && c != '<' &&
           c != '"' && c != '\'';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

XmlSourceMap::XmlSourceMap(std::string_view text) : m_text(text) {
    // A UTF-16 byte order mark in either byte order makes the text unusable. A NUL among the first
    // four bytes catches UTF-16 or UTF-32 text that has no mark.
    const bool wideBom = text.size() >= 2 && ((static_cast<unsigned char>(text[0]) == 0xFF &&
                                               static_cast<unsigned char>(text[1]) == 0xFE) ||
                                              (static_cast<unsigned char>(text[0]) == 0xFE &&
                                               static_cast<unsigned char>(text[1]) == 0xFF));
    m_usable = !wideBom && text.substr(0, 4).find('\0') == std::string_view::npos;
    // An unusable map keeps no line starts and no tags, so StartTags is empty and Position answers
    // the default {0, 0}.
    if (!m_usable) {
        return;
    }
    m_lineStarts.push_back(0);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') {
            m_lineStarts.push_back(at + 1);
        }
    }
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        // The "<!--" and "<![CDATA[" tests must come before the general "<!" case, or these would
        // be read as a declaration.
        if (rest.substr(0, 4) == "<!--") {
            at = SkipPast(at + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            at = SkipPast(at + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?") {
            at = SkipPast(at + 2, "?>");
        } else if (rest.substr(0, 2) == "<!") {
            at = SkipDeclaration(at + 2);
        } else if (rest.substr(0, 2) == "</") {
            at = SkipPast(at + 2, ">");
        } else {
            // Anything else after '<' counts as a start tag, an empty-element tag such as <a/>
            // included.
            m_startTags.push_back(at);
            at = SkipTag(at + 1);
        }
    }
}

// Returns the offset just past the first `end` at or after `from`. With none found it returns the
// text's size, which ends the constructor's scan.
std::size_t XmlSourceMap::SkipPast(std::size_t from, std::string_view end) const {
    const std::size_t found = m_text.find(end, from);
    return found == std::string_view::npos ? m_text.size() : found + end.size();
}

namespace {

// Follows quoted text one character at a time: true while c is inside
// quotes or opens or closes them, so the caller looks only at what is left.
bool InQuotes(char c, char& quote) {
    if (quote != 0) {
        // Inside quotes, only the quote character that opened them closes them; the other kind is
        // plain text.
        quote = c == quote ? 0 : quote;
        return true;
    }
    if (c == '"' || c == '\'') {
        quote = c;
        return true;
    }
    return false;
}

} // namespace

// Up to the '>' that ends a start tag, stepping over quoted attribute values.
std::size_t XmlSourceMap::SkipTag(std::size_t from) const {
    char quote = 0;
    for (std::size_t at = from; at < m_text.size(); ++at) {
        const char c = m_text[at];
        if (InQuotes(c, quote)) {
            continue;
        }
        if (c == '>') {
            return at + 1;
        }
    }
    // A start tag that never closes runs to the end of the text.
    return m_text.size();
}

// A <!DOCTYPE ...> with its internal subset in brackets, whose declarations
// may hold '>' and '<' inside quotes and comments.
std::size_t XmlSourceMap::SkipDeclaration(std::size_t from) const {
    // The depth counts the brackets of the internal subset; a '>' ends the declaration only
    // outside them.
    int depth = 0;
    char quote = 0;
    for (std::size_t at = from; at < m_text.size(); ++at) {
        const char c = m_text[at];
        if (InQuotes(c, quote)) {
            continue;
        }
        if (m_text.compare(at, 4, "<!--") == 0) {
            // The -1 offsets the loop's ++at, so scanning resumes on the byte just after "-->".
            at = SkipPast(at + 4, "-->") - 1;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // Clamped, so that a stray ']' cannot leave the depth negative and hide the closing
            // '>'.
            depth = std::max(0, depth - 1);
        } else if (c == '>' && depth == 0) {
            return at + 1;
        }
    }
    return m_text.size();
}

bool XmlSourceMap::TagNameIs(std::size_t tagOffset, std::string_view name) const {
    // Compares the bytes right after '<' with the name. 'xs:element' matches '<xs:element>' and
    // '<xs:element ' but not '<xs:elementX'; the text ending right after the name also counts as a
    // match.
    const std::size_t end = tagOffset + 1 + name.size();
    return end <= m_text.size() && m_text.substr(tagOffset + 1, name.size()) == name &&
           (end == m_text.size() || !IsNameChar(m_text[end]));
}

std::optional<std::size_t> XmlSourceMap::AttributeOffset(std::size_t tagOffset, std::string_view name) const {
    // Looks only up to the tag's closing '>'. A name counts only outside quotes, after a
    // whitespace byte, and followed (past optional spaces) by '='. So 'id' is found in <a id="1">
    // but not in <a xid="1"> or <a idx="1">.
    const std::size_t tagEnd = SkipTag(tagOffset + 1);
    char quote = 0;
    for (std::size_t at = tagOffset + 1; at < tagEnd; ++at) {
        const char c = m_text[at];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (IsSpace(c) && m_text.compare(at + 1, name.size(), name) == 0) {
            std::size_t after = at + 1 + name.size();
            while (after < tagEnd && IsSpace(m_text[after])) {
                ++after;
            }
            if (after < tagEnd && m_text[after] == '=') {
                return at + 1;
            }
        }
    }
    return std::nullopt;
}

SourcePosition XmlSourceMap::Position(std::size_t offset) const {
    if (!m_usable) {
        return {};
    }
    const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    const std::size_t lineStart = *(next - 1);
    int column = 1;
    for (std::size_t at = lineStart; at < offset && at < m_text.size(); ++at) {
        // Continuation bytes of UTF-8 belong to the character before them.
        if ((static_cast<unsigned char>(m_text[at]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return SourcePosition{static_cast<int>(next - m_lineStarts.begin()), column};
}

} // namespace vantorel
