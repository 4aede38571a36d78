#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vantorel {

// Line and column of a place in a text, both from 1; the column counts UTF-8
// characters.
struct SourcePosition {
    int line = 0;
    int column = 0;
};

// Where the start tags of an XML text stand, found by a plain scan of the
// bytes: libxml2 keeps only a line per element, and a finding is more useful
// with its column. Comments, CDATA sections, processing instructions, the
// document type declaration (with its internal subset) and end tags are
// stepped over, so the scan lists exactly the start tags of the document's own
// elements, in document order. Only meaningful for an ASCII-compatible text;
// see Usable().
class XmlSourceMap {
public:
    explicit XmlSourceMap(std::string_view text);

    // False for a text in UTF-16 or UTF-32 (a byte order mark or NUL bytes),
    // where byte offsets say nothing about lines.
    bool Usable() const { return m_usable; }
    // Offsets of the '<' of every start tag, document order.
    const std::vector<std::size_t>& StartTags() const { return m_startTags; }
    // Whether the tag at this offset is for this qualified element name.
    bool TagNameIs(std::size_t tagOffset, std::string_view name) const;
    // The offset of the attribute's name inside the start tag at tagOffset.
    std::optional<std::size_t> AttributeOffset(std::size_t tagOffset, std::string_view name) const;
    SourcePosition Position(std::size_t offset) const;

private:
    std::size_t SkipPast(std::size_t from, std::string_view end) const;
    std::size_t SkipTag(std::size_t from) const;
    std::size_t SkipDeclaration(std::size_t from) const;

    std::string_view m_text;
    bool m_usable = true;
    std::vector<std::size_t> m_lineStarts;
    std::vector<std::size_t> m_startTags;
};

} // namespace vantorel
