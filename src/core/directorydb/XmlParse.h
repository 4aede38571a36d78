#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace vantorel::xml {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// An owned libxml2 document.
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

enum class ParseStatus {
    Parsed,      // a well-formed document; doc holds it
    NoParser,    // the parser itself could not be created (out of memory)
    Unreadable,  // the file is missing or unreadable, or the text is not well formed
    OutOfMemory, // the parser ran out of memory while reading
};

struct ParseOutcome {
    ParseStatus status = ParseStatus::Unreadable;
    DocPtr doc;
    std::size_t inputBytes = 0; // bytes the parser was given, to bound what the document may expand to
    // Where the first error was found and libxml2's account of it, for a
    // document that is not well formed; why a file could not be opened;
    // empty and 0 otherwise.
    std::string error;
    int errorLine = 0;
    int errorColumn = 0;
};

// Both parse with the same safe options: no network, no external DTD or
// external entity is ever loaded, entity references are left in the tree
// unexpanded (libxml2 then only checks them for amplification once), and no
// diagnostics go to stderr. The encoding is taken from the byte order mark or
// the XML declaration; the tree holds UTF-8.
ParseOutcome ParseFile(const std::string& path);
ParseOutcome ParseMemory(std::string_view xml);

// A parse that builds no tree: the document streams through `sax` (libxml2's
// own SAX2 handlers for the document and its internal subset, the caller's
// for elements). The options, the input and the error handling are those of
// ParseFile and ParseMemory; the result's doc, when parsed, holds only the
// document type with its entity declarations.
struct StreamInput {
    const xmlSAXHandler* sax = nullptr;
    // Called once before the first event with the input's size when it is
    // known beforehand (a regular file, a memory block; 0 otherwise) and the
    // count of bytes given to the parser so far, which stays valid while the
    // parse runs.
    std::function<void(std::size_t expectedBytes, const std::size_t& consumedBytes)> begin;
};
ParseOutcome StreamFile(const std::string& path, const StreamInput& input);
ParseOutcome StreamMemory(std::string_view xml, const StreamInput& input);

// Whether the node is an element of that name in no namespace.
bool IsPlainElement(const xmlNode* node, const char* name);
// The attribute's text with its entity references expanded, as the loader
// reads it; nothing when the element lacks it.
std::optional<std::string> AttributeText(const xmlNode* node, const char* name);
// Parses a file's text whose document element must be `r` (a directory
// database, a families file); an empty text parses as `emptyText`. Null, with
// the reason ("<fileName> is not well formed (line N): ...", "<fileName> is
// not <kind>: its document element is not r."), when it is not such a file.
DocPtr ParseRootedText(std::string_view text, std::string_view emptyText, const std::string& fileName,
                       const std::string& kind, xmlNode*& root, std::string& error);

// The document as UTF-8 text, indented, with its XML declaration.
std::string Serialize(xmlDoc* doc);

} // namespace vantorel::xml
