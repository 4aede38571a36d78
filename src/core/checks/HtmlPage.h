#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace vantorel::html {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// An owned HTML document.
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Parses a page with libxml2's HTML parser as the checks and the import read
// pages: errors recovered from and not reported, nothing fetched, nothing of
// the page run. `encoding` null: as the page declares it. Null when libxml2
// cannot make a document of it at all.
DocPtr ParsePage(std::string_view html, const char* encoding = nullptr);

inline const char* Text(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

// An attribute's value; empty when the element lacks it.
std::string AttributeValue(const xmlNode& element, const char* name);

// The elements whose name attribute the fill looks at, as the document's
// collection of all elements does (input, select, textarea, form, ...); any
// element is found by its id.
bool IsNamedByName(const char* element);

} // namespace vantorel::html
