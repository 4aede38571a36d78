#include "import/PageForms.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "checks/HtmlPage.h"

#include "automation/PageEncoding.h"
#include "automation/Utf8Conversion.h"
#include "util/StoredText.h"
#include "util/AsciiCase.h"

namespace vantorel {
namespace {

// Longest text kept of one label, title, link or nearby text, in bytes.
constexpr std::size_t kMaxText = 300;

using html::AttributeValue;
using html::IsNamedByName;
using html::Text;

bool HasAttribute(const xmlNode& element, const char* name) {
    return xmlHasProp(&element, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

bool Is(const xmlNode& node, const char* name) {
    return node.type == XML_ELEMENT_NODE && std::strcmp(Text(node.name), name) == 0;
}

// Appends text with runs of white space as one space, at most kMaxText bytes
// in all (cut at a character boundary).
void AppendCollapsed(std::string& to, std::string_view text) {
    for (const char c : text) {
        if (to.size() >= kMaxText && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            return;
        }
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (space) {
            if (!to.empty() && to.back() != ' ') {
                to += ' ';
            }
        } else {
            to += c;
        }
    }
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Elements whose start or end breaks the text before a field into blocks:
// the block nearest to a field is the one that names it.
bool IsBlock(const xmlNode& node) {
    static const char* const kBlocks[] = {"td", "th", "tr", "div", "p", "br", "li", "dt", "dd", "label", "fieldset",
                                          "legend", "h1", "h2", "h3", "h4", "h5", "h6", "table", "tbody", "ul", "ol",
                                          "dl", "section", "hr"};
    return std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const char* name) { return Is(node, name); });
}

// Whether the element's own attributes hide it (not a container's).
bool HiddenOnElement(const xmlNode& element) {
    if (HasAttribute(element, "hidden")) {
        return true;
    }
    std::string style = AsciiLower(AttributeValue(element, "style"));
    style.erase(std::remove_if(style.begin(), style.end(), [](char c) { return c == ' ' || c == '\t'; }), style.end());
    return style.find("display:none") != std::string::npos || style.find("visibility:hidden") != std::string::npos;
}

class Summariser {
public:
    PageSummary Take() {
        // aria-labelledby names elements by id, anywhere on the page.
        for (auto& [formIndex, fieldIndex, ids] : m_wantLabelledBy) {
            FormField& field = m_summary.forms[formIndex].fields[fieldIndex];
            std::string text;
            for (std::size_t at = 0; at < ids.size();) {
                const std::size_t end = std::min(ids.find(' ', at), ids.size());
                const auto found = m_elementsById.find(ids.substr(at, end - at));
                if (found != m_elementsById.end()) {
                    xmlChar* content = xmlNodeGetContent(found->second);
                    if (content != nullptr) {
                        AppendCollapsed(text, " " + std::string(Text(content)));
                        xmlFree(content);
                    }
                }
                at = end + 1;
            }
            field.ariaLabel = Trimmed(text);
        }
        // Labels name their control by id; a label may come after it.
        for (auto& [formIndex, fieldIndex, id] : m_wantLabel) {
            const auto found = m_labelsFor.find(id);
            if (found != m_labelsFor.end() && formIndex < m_summary.forms.size()) {
                FormField& field = m_summary.forms[formIndex].fields[fieldIndex];
                if (field.label.empty()) {
                    field.label = found->second;
                }
            }
        }
        return std::move(m_summary);
    }

    void Walk(const xmlNode* first) {
        // A page nested deeper than any real one is read to that depth only,
        // so that hostile nesting cannot exhaust the stack.
        if (m_depth >= kMaxDepth) {
            return;
        }
        ++m_depth;
        for (const xmlNode* node = first; node != nullptr; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                OnText(node->content != nullptr ? Text(node->content) : "");
            } else if (node->type == XML_ELEMENT_NODE) {
                OnElement(*node);
            }
        }
        --m_depth;
    }

private:
    void OnText(std::string_view text) {
        if (m_inTitle) {
            AppendCollapsed(m_summary.title, text);
        }
        if (m_inScript) {
            return;
        }
        for (std::string* label : m_openLabels) {
            AppendCollapsed(*label, text);
        }
        if (m_link != nullptr) {
            AppendCollapsed(m_link->text, text);
        }
        if (m_form != nullptr) {
            if (m_blockBreak && std::any_of(text.begin(), text.end(), [](char c) {
                    return static_cast<unsigned char>(c) > ' ';
                })) {
                // A new block of text: the one before it no longer names the next field.
                m_nearby.clear();
                m_blockBreak = false;
                m_afterField = false;
            }
            AppendCollapsed(m_nearby, text);
            if (m_nearby.size() >= kMaxText) {
                m_nearby.erase(0, m_nearby.size() - kMaxText / 2);
            }
        }
    }

    void CountKeys(const xmlNode& element, const std::string& id, const std::string& name) {
        if (!id.empty()) {
            ++m_keys[id];
        }
        if (!name.empty() && name != id && IsNamedByName(Text(element.name))) {
            ++m_keys[name];
        }
    }

    void OnElement(const xmlNode& element) {
        const std::string id = AttributeValue(element, "id");
        const std::string name = AttributeValue(element, "name");
        const bool isField = m_form != nullptr && (Is(element, "input") || Is(element, "textarea") ||
                                                   Is(element, "select") || Is(element, "button"));
        if (isField) {
            AddField(element, id, name);
        }
        CountKeys(element, id, name);
        if (!id.empty() && m_elementsById.size() < kMaxIds) {
            m_elementsById.emplace(id, &element);
        }
        const bool block = IsBlock(element);
        if (block) {
            BreakBlock();
        }

        if (Is(element, "script") || Is(element, "style")) {
            const bool was = m_inScript;
            m_inScript = true;
            Walk(element.children);
            m_inScript = was;
            return;
        }
        if (Is(element, "title") && m_summary.title.empty()) {
            m_inTitle = true;
            Walk(element.children);
            m_inTitle = false;
            m_summary.title = Trimmed(m_summary.title);
            return;
        }
        if (Is(element, "form") && m_form == nullptr && m_summary.forms.size() < kMaxSummaryForms) {
            PageForm form;
            form.action = AttributeValue(element, "action");
            form.method = AsciiLower(AttributeValue(element, "method"));
            form.id = id;
            form.name = name;
            form.role = AsciiLower(AttributeValue(element, "role"));
            form.cssClass = AttributeValue(element, "class");
            m_summary.forms.push_back(std::move(form));
            m_formIndex = m_summary.forms.size() - 1;
            m_form = &m_summary.forms.back();
            m_nearby.clear();
            Walk(element.children);
            m_form = nullptr;
            return;
        }
        if (Is(element, "label")) {
            auto label = std::make_unique<std::string>();
            std::string* text = label.get();
            m_openLabels.push_back(text);
            const std::size_t fieldsBefore = m_form != nullptr ? m_form->fields.size() : 0;
            Walk(element.children);
            m_openLabels.pop_back();
            const std::string labelText = Trimmed(*text);
            const std::string forId = AttributeValue(element, "for");
            if (!forId.empty()) {
                m_labelsFor.emplace(forId, labelText);
            } else if (m_form != nullptr) {
                // A label around its control.
                for (std::size_t i = fieldsBefore; i < m_form->fields.size(); ++i) {
                    if (m_form->fields[i].label.empty()) {
                        m_form->fields[i].label = labelText;
                    }
                }
            }
            return;
        }
        if (Is(element, "a") && m_link == nullptr && HasAttribute(element, "href") &&
            m_summary.links.size() < kMaxSummaryLinks) {
            m_summary.links.push_back(PageLink{AttributeValue(element, "href"), {}});
            m_link = &m_summary.links.back();
            AppendCollapsed(m_link->text, AttributeValue(element, "title"));
            Walk(element.children);
            m_link->text = Trimmed(m_link->text);
            m_link = nullptr;
            return;
        }
        if (Is(element, "img") && m_link != nullptr) {
            AppendCollapsed(m_link->text, " " + AttributeValue(element, "alt"));
        }
        if (Is(element, "select") || Is(element, "textarea")) {
            // Their options and default text say nothing about the next field.
            const bool was = m_inScript;
            m_inScript = true;
            Walk(element.children);
            m_inScript = was;
            return;
        }
        Walk(element.children);
        if (block) {
            BreakBlock();
        }
    }

    // The end of a block of text. A note after a field in the field's own
    // block belongs to that field, never to the next one; text beside it in
    // one line ("First name [ ] Last name [ ]") names the next field.
    void BreakBlock() {
        m_blockBreak = true;
        if (m_afterField) {
            m_nearby.clear();
            m_afterField = false;
        }
    }

    void AddField(const xmlNode& element, const std::string& id, const std::string& name) {
        if (m_form->fields.size() >= kMaxSummaryFields) {
            return;
        }
        FormField field;
        field.tag = Text(element.name);
        if (field.tag == "input") {
            field.type = AsciiLower(AttributeValue(element, "type"));
            if (field.type.empty()) {
                field.type = "text";
            }
        } else if (field.tag == "button") {
            field.type = "button";
        }
        field.name = name;
        field.id = id;
        AppendCollapsed(field.placeholder, AttributeValue(element, "placeholder"));
        AppendCollapsed(field.ariaLabel, AttributeValue(element, "aria-label"));
        AppendCollapsed(field.title, AttributeValue(element, "title"));
        field.required = HasAttribute(element, "required") || AttributeValue(element, "aria-required") == "true";
        field.readOnly = HasAttribute(element, "readonly") || HasAttribute(element, "disabled");
        field.hiddenSelf = HiddenOnElement(element);
        field.nearby = Trimmed(m_nearby);
        m_nearby.clear();
        m_blockBreak = false;
        m_afterField = true;
        const std::string labelledBy = AttributeValue(element, "aria-labelledby");
        if (field.ariaLabel.empty() && !labelledBy.empty()) {
            m_wantLabelledBy.push_back({m_formIndex, m_form->fields.size(), labelledBy});
        }
        field.key = !name.empty() ? name : id;
        const auto counted = m_keys.find(field.key);
        field.index = counted != m_keys.end() ? static_cast<int32_t>(counted->second) : 0;
        if (!id.empty()) {
            m_wantLabel.push_back({m_formIndex, m_form->fields.size(), id});
        }
        m_form->fields.push_back(std::move(field));
    }

    struct WantLabel {
        std::size_t form;
        std::size_t field;
        std::string id;
    };

    static constexpr int kMaxDepth = 400;
    static constexpr std::size_t kMaxIds = 20000;

    PageSummary m_summary;
    int m_depth = 0;
    PageForm* m_form = nullptr;
    std::size_t m_formIndex = 0;
    PageLink* m_link = nullptr;
    bool m_inTitle = false;
    bool m_inScript = false;
    std::string m_nearby;
    std::vector<std::string*> m_openLabels;
    std::map<std::string, std::string> m_labelsFor;
    std::vector<WantLabel> m_wantLabel;
    std::vector<WantLabel> m_wantLabelledBy; // the ids, separated by spaces
    std::map<std::string, const xmlNode*> m_elementsById;
    bool m_blockBreak = false;
    bool m_afterField = false;
    std::map<std::string, std::size_t> m_keys;
};

} // namespace

std::string PageCharset(std::string_view contentType, std::string_view html) {
    std::string encoding = DeclaredEncoding(contentType, html);
    if (!encoding.empty()) {
        return encoding;
    }
    if (html.substr(0, 2) == "\xFE\xFF" || html.substr(0, 2) == "\xFF\xFE") {
        return "UTF-16"; // its byte order mark says which
    }
    // Nothing declared: what is UTF-8 is read as UTF-8, the rest as the
    // browsers' default for pages of the Latin script.
    return IsValidUtf8(html) ? kUtf8Encoding : "WINDOWS-1252";
}

PageSummary SummarisePage(std::string_view html, std::string_view contentType) {
    if (html.empty()) {
        return {};
    }
    // The parser is handed UTF-8 that is valid to the last byte: what the
    // charset does not define becomes U+FFFD (iconv), and a page that says
    // one charset and is in another still reads to its end.
    const std::string encoding = PageCharset(contentType, html);
    std::optional<std::string> converted;
    if (encoding != kUtf8Encoding || !IsValidUtf8(html)) {
        converted = ConvertToUtf8(html, encoding);
        if (!converted) {
            converted = ValidUtf8(html); // a charset iconv does not know
        }
    }
    const html::DocPtr doc = html::ParsePage(converted ? std::string_view(*converted) : html, kUtf8Encoding);
    if (!doc) {
        return {};
    }
    Summariser summariser;
    summariser.Walk(doc->children);
    return summariser.Take();
}

} // namespace vantorel
