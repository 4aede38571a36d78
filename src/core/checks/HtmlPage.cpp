/*
 * Wraps libxml2's HTML parser for the page checks. ParsePage turns page text into an owned
 * document, AttributeValue reads an attribute as a std::string, and IsNamedByName tells which
 * element kinds are looked up by name as well as by id.
 */
#include "checks/HtmlPage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <libxml/HTMLparser.h>

namespace vantorel::html {
namespace {

struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

} // namespace

DocPtr ParsePage(std::string_view html, const char* encoding) {
    // An empty page gives no document, and libxml2 is not called.
    if (html.empty()) {
        return nullptr;
    }
    constexpr int kOptions =
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT;
    // htmlReadMemory takes an int length, so a page longer than 2^31-1 bytes is parsed from its
    // first 2^31-1 bytes only.
    const int size = static_cast<int>(std::min<std::size_t>(html.size(), 0x7FFFFFFF));
    return DocPtr(htmlReadMemory(html.data(), size, nullptr, encoding, kOptions));
}

std::string AttributeValue(const xmlNode& element, const char* name) {
    std::unique_ptr<xmlChar, XmlCharFree> value(xmlGetNoNsProp(&element, reinterpret_cast<const xmlChar*>(name)));
    return value ? Text(value.get()) : "";
}

bool IsNamedByName(const char* element) {
    static const char* const kNamed[] = {"a",     "button", "embed", "form",   "frame",  "frameset", "iframe",
                                         "img",   "input",  "map",   "meta",   "object", "select",   "textarea"};
    return std::any_of(std::begin(kNamed), std::end(kNamed),
                       [element](const char* name) { return std::strcmp(name, element) == 0; });
}

} // namespace vantorel::html
