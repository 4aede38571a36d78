#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// One control of a form, with every text that says what it is for.
struct FormField {
    std::string tag;         // "input", "textarea", "select" or "button"
    std::string type;        // an input's type in lower case ("text" when it has none); empty for others
    std::string name;
    std::string id;
    std::string label;       // the text of its label (for= or around it)
    std::string nearby;      // the nearest block of text before it in the form, back to the control before it
    std::string placeholder;
    std::string ariaLabel;   // aria-label, else the texts aria-labelledby names
    std::string title;
    bool required = false;
    bool readOnly = false;   // readonly or disabled: the user cannot type into it
    bool hiddenSelf = false; // hidden on the element itself (the hidden attribute, a display:none style)
    // How the fill finds it: the name (else the id) and which element of the
    // page bearing it as a name or an id it is, from 0.
    std::string key;
    int32_t index = 0;
};

struct PageForm {
    std::string action;
    std::string method;
    std::string id;
    std::string name;
    std::string role;
    std::string cssClass;
    std::vector<FormField> fields; // in document order
};

struct PageLink {
    std::string href; // as written
    std::string text; // its text, or its images' alt and title texts
};

// What the import reads of a page.
struct PageSummary {
    std::string title; // the title element's text, spaces collapsed
    std::vector<PageForm> forms;
    std::vector<PageLink> links;
};

// The most forms, fields of one form and links a summary keeps: a page may
// hold any number; a directory's page holds a few.
inline constexpr std::size_t kMaxSummaryForms = 50;
inline constexpr std::size_t kMaxSummaryFields = 200;
inline constexpr std::size_t kMaxSummaryLinks = 2000;

// The charset a browser reads the page in (its name for iconv), given the
// answer's Content-Type header (empty without one): a byte order mark, then
// the header's charset, then the page's <meta charset> or http-equiv (see
// DeclaredEncoding); with none of them, UTF-8 when the bytes are UTF-8, else
// windows-1252, the browsers' default for pages of the Latin script.
std::string PageCharset(std::string_view contentType, std::string_view html);

// Reads the page with libxml2's HTML parser (nothing of it is run, nothing is
// fetched), decoded from its charset (PageCharset) to UTF-8 first, with U+FFFD
// for what the charset does not define. Texts are UTF-8, with runs of white
// space collapsed and cut to a few hundred bytes; they may still hold control
// characters, which whatever stores them replaces (MakeStorable).
PageSummary SummarisePage(std::string_view html, std::string_view contentType = {});

} // namespace vantorel
