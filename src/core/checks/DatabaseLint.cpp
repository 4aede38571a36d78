/*
 * Checks a directory database, an XML file whose <r> root holds <directory> elements with
 * <variable>, <cond> and <item> children, and prints its findings as text or JSON. LintDatabase
 * parses the file with libxml2 and asks the loader whether it would refuse it. It then runs a
 * Linter, which walks the directories in document order and pushes LintFinding entries into the
 * shared LintReport. Each finding is placed at its start tag or attribute through an XmlSourceMap
 * when the tree and the text agree. Unknown #word# placeholders are held until all of a
 * directory's variables have been seen, since a variable may be declared after the item that uses
 * it. Findings are sorted by position at the end.
 */
#include "checks/DatabaseLint.h"

#include "util/AsciiCase.h"
#include "util/ExitStatus.h"
#include "util/TerminalText.h"
#include "util/UtcTime.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include <libxml/entities.h>
#include <libxml/tree.h>

#include "automation/JsonString.h"
#include "automation/Placeholders.h"
#include "checks/XmlSourceMap.h"
#include "directorydb/DirectoryModel.h"
#include "directorydb/DirectoryRules.h"
#include "directorydb/XmlParse.h"
#include "profiles/ProfileExtras.h"

namespace vantorel {
namespace {

// Views libxml2's unsigned xmlChar text as char, for std::string and strcmp; no copy is made.
const char* Text(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

// The name as written in the tag, prefix included, such as "x:item". It is compared with the start
// tags in the source text, so it must match their spelling.
std::string QualifiedName(const xmlNode& node) {
    std::string name;
    if (node.ns != nullptr && node.ns->prefix != nullptr) {
        name = std::string(Text(node.ns->prefix)) + ":";
    }
    return name + Text(node.name);
}

// Only elements without a namespace count, so <x:directory> is not a directory and is reported as
// unknown.
bool IsElement(const xmlNode& node, const char* name) {
    return node.type == XML_ELEMENT_NODE && node.ns == nullptr && std::strcmp(Text(node.name), name) == 0;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The profile placeholders the fill replaces, without their '#'.
const char* const kPlaceholders[] = {"url", "title", "desc", "cat", "subcat", "keywords", "email", "fname", "lname"};

// Exact, case-sensitive match: "URL" is not a placeholder here, which lets CheckPlaceholders tell
// a wrong case apart from an unknown word.
bool IsPlaceholder(std::string_view word) {
    return std::any_of(std::begin(kPlaceholders), std::end(kPlaceholders),
                       [word](const char* known) { return word == known; });
}

// '-' is allowed in a marked word; any other character, a space included, means the marks do not
// enclose a word.
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every "<mark>word<mark>" in the text, word being letters, digits, '_' and
// '-'. Marks that enclose anything else start a new search at the closing mark.
std::vector<std::string> MarkedWords(std::string_view text, char mark) {
    std::vector<std::string> words;
    std::size_t open = text.find(mark);
    while (open != std::string_view::npos) {
        const std::size_t close = text.find(mark, open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view word = text.substr(open + 1, close - open - 1);
        if (!word.empty() && std::all_of(word.begin(), word.end(), IsWordChar)) {
            words.emplace_back(word);
            open = text.find(mark, close + 1);
        } else {
            // The rejected closing mark may open the next word. In "a#b c#d#e" the marks at 1 and
            // 5 enclose "b c", which holds a space, so the mark at 5 then opens "d". An accepted
            // word's closing mark is used up.
            open = close;
        }
    }
    return words;
}

// A "%name%" that reads as a variable: it begins with a letter or '_', and is
// not a percent-encoded byte such as the "%C3%" of "%C3%A9".
bool LooksLikeVariable(const std::string& word) {
    // word is never empty here, because MarkedWords drops empty words, so word[0] is in range.
    // Example: "C3" from "%C3%A9" starts with a letter but is two hex digits, so it is not taken
    // as a variable; "name" is.
    const char first = word[0];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_';
    const bool encodedByte = word.size() == 2 && IsHexDigit(word[0]) && IsHexDigit(word[1]);
    return letter && !encodedByte;
}

// Deleter that hands strings allocated by libxml2 back to xmlFree.
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// One attribute of an element, its value with the internal entities expanded.
struct Attribute {
    std::string name;
    std::string value;
};

// A declared <variable>: its name attribute as written, marks included, and the element that its
// findings are placed at.
struct VariableUse {
    std::string name;
    const xmlNode* element = nullptr;
};

// Runs once over one parsed document. The element-to-offset map and the name maps are filled as
// the run goes and last only for that run.
class Linter {
public:
    Linter(const xmlDoc& doc, std::string_view source, LintReport& report)
        : m_doc(doc), m_map(source), m_report(report) {}

    void Run() {
        // A document with no root element gives no finding here.
        const xmlNode* root = xmlDocGetRootElement(&m_doc);
        if (root == nullptr) {
            return;
        }
        // Positions are mapped before any finding is made, so even root-not-r gets a column when
        // the map is usable.
        MapPositions(*root);
        if (!IsElement(*root, "r")) {
            Add(*root, LintSeverity::Error, "root-not-r",
                "the root element is <" + QualifiedName(*root) + ">, not <r>: the program lists no directory");
            return;
        }
        // The root reads no attributes, so every attribute on <r> is reported.
        CheckAttributes(*root, {});
        ForEachElement(*root, [&](const xmlNode& child) {
            if (IsElement(child, "directory")) {
                CheckDirectory(child);
            } else {
                Unknown(child, "r");
            }
        });
    }

private:
    // Pairs every element of the document with its start tag in the text,
    // when the two agree; otherwise findings keep libxml2's line alone.
    void MapPositions(const xmlNode& root) {
        // Elements are paired with start tags by their order: pre-order in the tree, tag order in
        // the text. If the counts differ or any name differs, nothing is mapped, and PositionOf
        // falls back to xmlGetLineNo with column 0.
        std::vector<const xmlNode*> elements;
        CollectElements(root, elements);
        const std::vector<std::size_t>& tags = m_map.StartTags();
        if (!m_map.Usable() || tags.size() != elements.size()) {
            return;
        }
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (!m_map.TagNameIs(tags[i], QualifiedName(*elements[i]))) {
                // All pairs are dropped, not just this one, so positions come from the map for
                // every element or for none.
                m_offsets.clear();
                return;
            }
            m_offsets.emplace(elements[i], tags[i]);
        }
    }

    // Pre-order, elements only; entity-reference nodes are not entered here, unlike in ForEachIn.
    static void CollectElements(const xmlNode& element, std::vector<const xmlNode*>& elements) {
        elements.push_back(&element);
        for (const xmlNode* child = element.children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                CollectElements(*child, elements);
            }
        }
    }

    // The child elements in document order, through references to internal
    // entities as the loader reads them.
    template <typename Visit> void ForEachElement(const xmlNode& parent, Visit&& visit) {
        // visit is passed on as an lvalue, so one callable, with its captured state, serves the
        // whole walk, entity contents included.
        ForEachIn(parent.children, visit);
    }

    template <typename Visit> void ForEachIn(const xmlNode* first, Visit& visit) {
        for (const xmlNode* node = first; node != nullptr; node = node->next) {
            if (node->type == XML_ELEMENT_NODE) {
                visit(*node);
            } else if (node->type == XML_ENTITY_REF_NODE) {
                // An entity reference is replaced by the elements of the entity's content, which
                // is looked up in the document; entities that are not internal general ones, and
                // undeclared ones, contribute nothing.
                const xmlEntity* entity = xmlGetDocEntity(&m_doc, node->name);
                if (entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
                    ForEachIn(entity->children, visit);
                }
            }
        }
    }

    std::vector<Attribute> Attributes(const xmlNode& element) const {
        // Values come from xmlNodeListGetString with inLine set, which substitutes entity
        // references, so "&amp;" reads as "&"; a null result becomes an empty value. The order
        // follows the element's property list.
        std::vector<Attribute> attributes;
        for (const xmlAttr* attr = element.properties; attr != nullptr; attr = attr->next) {
            // libxml2 only reads the document here.
            std::unique_ptr<xmlChar, XmlCharFree> value(xmlNodeListGetString(const_cast<xmlDoc*>(&m_doc), attr->children, 1));
            std::string name = attr->ns != nullptr && attr->ns->prefix != nullptr
                                   ? std::string(Text(attr->ns->prefix)) + ":" + Text(attr->name)
                                   : std::string(Text(attr->name));
            attributes.push_back(Attribute{std::move(name), value ? Text(value.get()) : ""});
        }
        return attributes;
    }

    // The first match wins. nullopt tells a missing attribute apart from an empty one, and several
    // checks treat the two differently.
    static std::optional<std::string> Find(const std::vector<Attribute>& attributes, std::string_view name) {
        for (const Attribute& attribute : attributes) {
            if (attribute.name == name) {
                return attribute.value;
            }
        }
        return std::nullopt;
    }

    // Reports the attributes the program does not read, and returns them all.
    std::vector<Attribute> CheckAttributes(const xmlNode& element, std::initializer_list<const char*> known) {
        // Matching is exact and case-sensitive. A name whose lower-case form is a known name gets
        // a hint: "SubmitURL" suggests "submiturl".
        std::vector<Attribute> attributes = Attributes(element);
        for (const Attribute& attribute : attributes) {
            if (std::any_of(known.begin(), known.end(), [&](const char* name) { return attribute.name == name; })) {
                continue;
            }
            std::string message = "attribute " + Quoted(attribute.name) + " of <" + QualifiedName(element) +
                                  "> is ignored";
            for (const char* name : known) {
                if (AsciiLower(attribute.name) == name) {
                    message += " (did you mean " + Quoted(name) + "? names are lower case)";
                }
            }
            AddAt(element, attribute.name, LintSeverity::Warning, "unknown-attribute", message);
        }
        return attributes;
    }

    void Unknown(const xmlNode& element, const char* parent) {
        Add(element, LintSeverity::Warning, "unknown-element",
            "<" + QualifiedName(element) + "> inside <" + parent + "> is ignored");
    }

    void CheckDirectory(const xmlNode& element) {
        // Any attribute not in this list is reported as unknown, so a new attribute the directory
        // accepts must be added here.
        const std::vector<Attribute> attributes = CheckAttributes(element, {"name", "submiturl", "onsubmit", "listingurl", "imported",
                                                                            "importedfrom", "formfields", "review"});
        const std::optional<std::string> name = Find(attributes, "name");
        CheckName(element, name);
        // A missing onsubmit is an error, an empty one only a warning.
        const std::optional<std::string> onsubmit = Find(attributes, "onsubmit");
        if (!onsubmit) {
            Add(element, LintSeverity::Error, "onsubmit-missing",
                "no onsubmit: every success check shows \"Error while retrieving directory names\"");
        } else if (onsubmit->empty()) {
            AddAt(element, "onsubmit", LintSeverity::Warning, "onsubmit-empty",
                  "empty onsubmit: every submission counts as a success");
        }
        const std::optional<std::string> submiturl = Find(attributes, "submiturl");
        if (!submiturl || submiturl->empty()) {
            AddAt(element, "submiturl", LintSeverity::Error, "submiturl-missing",
                  submiturl ? "empty submiturl: the directory has no page to open" : "no submiturl");
        } else {
            const std::string lower = AsciiLower(*submiturl);
            if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
                AddAt(element, "submiturl", LintSeverity::Error, "submiturl-not-http",
                      "submiturl " + Quoted(*submiturl) + " is not an http or https address");
            }
        }

        // The optional listing address: where the listing check looks for the site.
        const std::optional<std::string> listingurl = Find(attributes, "listingurl");
        // Unlike submiturl, listingurl may be absent without a finding; only an empty or non-http
        // value, or a placeholder outside the allowed list, is reported.
        if (listingurl && listingurl->empty()) {
            AddAt(element, "listingurl", LintSeverity::Warning, "listingurl-empty",
                  "empty listingurl: the listing check searches the site instead");
        } else if (listingurl) {
            const std::string lower = AsciiLower(*listingurl);
            if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
                AddAt(element, "listingurl", LintSeverity::Error, "listingurl-not-http",
                      "listingurl " + Quoted(*listingurl) + " is not an http or https address");
            }
            // The listing check fetches the address without the user's action:
            // it carries where the site is listed, never who lists it.
            for (std::string_view placeholder : PlaceholdersIn(*listingurl)) {
                // Each placeholder that PlaceholdersIn finds must appear in
                // kListingAddressPlaceholders; anything else is an error.
                if (std::find(kListingAddressPlaceholders.begin(), kListingAddressPlaceholders.end(), placeholder) ==
                    kListingAddressPlaceholders.end()) {
                    AddAt(element, "listingurl", LintSeverity::Error, "listingurl-placeholder",
                          "listingurl holds " + std::string(placeholder) +
                              ", which a listing address does not take (only #url#, #domain#, #cat#, #subcat# and "
                              "the directory's variables): the profile's data would go to that host");
                }
            }
        }

        // Variables and the texts that may use them are gathered over the whole directory and
        // checked together at the end, so their order within the directory does not matter.
        std::vector<VariableUse> variables;
        std::vector<std::pair<const xmlNode*, std::string>> texts; // where variables may be used
        // An absent attribute is not listed, and neither is an item without a value, for which
        // CheckItem returns nullopt.
        if (submiturl) {
            texts.emplace_back(&element, "submiturl");
        }
        if (listingurl) {
            texts.emplace_back(&element, "listingurl");
        }
        ForEachElement(element, [&](const xmlNode& child) {
            if (IsElement(child, "variable")) {
                if (std::optional<std::string> variable = CheckVariable(child)) {
                    variables.push_back(VariableUse{*variable, &child});
                }
            } else if (IsElement(child, "item")) {
                if (CheckItem(child)) {
                    texts.emplace_back(&child, "value");
                }
            } else {
                Unknown(child, "directory");
            }
        });
        // This also settles the #word# placeholders held back by CheckPlaceholders for this
        // directory.
        CheckVariableUse(variables, texts);
    }

    void CheckName(const xmlNode& element, const std::optional<std::string>& name) {
        // A missing name and an empty name are one finding with two messages. No further checks
        // run on them, and they are not entered in the name maps.
        if (!name || name->empty()) {
            Add(element, LintSeverity::Error, "directory-no-name",
                name ? "the directory's name is empty" : "a directory without a name is not listed");
            return;
        }
        if (name->find(" [") != std::string::npos) {
            AddAt(element, "name", LintSeverity::Error, "name-mark",
                  "name " + Quoted(*name) + " holds \" [\": its sent mark is not found after it");
        }
        if (name->find_first_of("\r\n") != std::string::npos) {
            AddAt(element, "name", LintSeverity::Error, "name-line-break", "name holds a line break");
        }
        const int line = PositionOf(element).line;
        const auto [exact, isNew] = m_names.emplace(*name, line);
        if (!isNew) {
            AddAt(element, "name", LintSeverity::Error, "duplicate-name",
                  "name " + Quoted(*name) + " is used before (line " + std::to_string(exact->second) +
                      "): the first one's address and success text are used for both");
            // An exact duplicate is not checked for case as well, so it yields one finding only.
            return;
        }
        const auto [folded, isNewFolded] = m_foldedNames.emplace(AsciiLower(*name), std::make_pair(*name, line));
        if (!isNewFolded) {
            AddAt(element, "name", LintSeverity::Warning, "duplicate-name-case",
                  "name " + Quoted(*name) + " differs only in case from " + Quoted(folded->second.first) +
                      " (line " + std::to_string(folded->second.second) + ")");
        }
    }

    // The variable's name when it has one.
    std::optional<std::string> CheckVariable(const xmlNode& element) {
        const std::optional<std::string> name = Find(CheckAttributes(element, {"name"}), "name");
        if (!name || name->empty()) {
            Add(element, LintSeverity::Warning, "variable-no-name", "a variable without a name is ignored");
        }
        // A default cond has a non-empty value and neither a category nor a subcategory attribute;
        // an empty category attribute still counts as present.
        bool hasDefault = false;
        ForEachElement(element, [&](const xmlNode& child) {
            if (!IsElement(child, "cond")) {
                Unknown(child, "variable");
                return;
            }
            const std::vector<Attribute> attributes = CheckAttributes(child, {"category", "subcategory", "value"});
            ForEachElement(child, [&](const xmlNode& inner) { Unknown(inner, "cond"); });
            const std::optional<std::string> value = Find(attributes, "value");
            if (!value) {
                Add(child, LintSeverity::Warning, "cond-no-value", "a cond without a value never applies");
            } else if (!value->empty() && !Find(attributes, "category") && !Find(attributes, "subcategory")) {
                hasDefault = true;
            }
        });
        if (name && !name->empty() && !hasDefault) {
            Add(element, LintSeverity::Warning, "variable-no-default",
                "variable " + Quoted(*name) +
                    " has no default cond (one with a value and neither category nor subcategory): a profile "
                    "no cond matches gets \"error on variable\"");
        }
        // An empty name has been reported already and is not returned, so it takes no part in the
        // use checks; a missing name returns nullopt as well.
        if (name && name->empty()) {
            return std::nullopt;
        }
        return name;
    }

    // The item's value when it has one.
    std::optional<std::string> CheckItem(const xmlNode& element) {
        const std::vector<Attribute> attributes = CheckAttributes(element, {"name", "index", "type", "value"});
        ForEachElement(element, [&](const xmlNode& inner) { Unknown(inner, "item"); });
        if (!Find(attributes, "name")) {
            Add(element, LintSeverity::Warning, "item-no-name",
                "an item without a name fills the element of the item before it once more");
        }
        if (std::optional<std::string> index = Find(attributes, "index")) {
            // Digits only: "-1", " 3" and "" are reported, and the message shows the number
            // ParseIndex reads from them.
            if (index->empty() || !std::all_of(index->begin(), index->end(), [](char c) { return c >= '0' && c <= '9'; })) {
                AddAt(element, "index", LintSeverity::Error, "item-index-not-number",
                      "index " + Quoted(*index) + " is not a number (read as " + std::to_string(ParseIndex(*index)) +
                          ")");
            }
        }
        if (std::optional<std::string> type = Find(attributes, "type")) {
            // A type that ControlTypeFromText does not accept is an error.
            if (!ControlTypeFromText(*type)) {
                AddAt(element, "type", LintSeverity::Error, "item-unknown-type",
                      "type " + Quoted(*type) +
                          " is not edit, combobox or checkbox: the fill shows \"unsuported control type\"");
            }
        }
        std::optional<std::string> value = Find(attributes, "value");
        // Only value is checked for placeholders. It is returned so that the directory can check
        // its %variables% too.
        if (value) {
            CheckPlaceholders(element, *value);
        }
        return value;
    }

    void CheckPlaceholders(const xmlNode& element, const std::string& value) {
        // Each #word# is a known placeholder, a wrong-case one that is warned about now, or is
        // held in m_pendingPlaceholders until the directory's variables are known.
        for (const std::string& word : MarkedWords(value, '#')) {
            if (IsPlaceholder(word)) {
                continue;
            }
            if (IsPlaceholder(AsciiLower(word))) {
                AddAt(element, "value", LintSeverity::Warning, "placeholder-case",
                      "#" + word + "# stays as it is: placeholders are lower case (#" + AsciiLower(word) + "#)");
            } else {
                m_pendingPlaceholders.push_back({&element, word});
            }
        }
    }

    void CheckVariableUse(const std::vector<VariableUse>& variables,
                          const std::vector<std::pair<const xmlNode*, std::string>>& texts) {
        // Variable names are compared with their marks, as written in the name attribute: "#foo#"
        // in a value needs a variable named "#foo#", and "%foo%" needs one named "%foo%".
        auto defined = [&](const std::string& name) {
            return std::any_of(variables.begin(), variables.end(),
                               [&](const VariableUse& variable) { return variable.name == name; });
        };
        // Reads the attribute again from the element rather than storing its text; a missing
        // attribute reads as empty.
        auto textOf = [&](const std::pair<const xmlNode*, std::string>& where) {
            return Find(Attributes(*where.first), where.second).value_or("");
        };
        // Unknown "#word#" may be variables of this directory.
        for (const auto& [element, word] : m_pendingPlaceholders) {
            if (defined("#" + word + "#")) {
                continue;
            }
            // Words that IsCustomFieldName accepts are collected into the report instead of being
            // reported. The list stays sorted and free of repeats: lower_bound finds the place,
            // and an equal word already there is skipped.
            if (IsCustomFieldName(word)) {
                std::vector<std::string>& fields = m_report.customFields;
                const auto at = std::lower_bound(fields.begin(), fields.end(), word);
                if (at == fields.end() || *at != word) {
                    fields.insert(at, word);
                }
            } else {
                AddAt(*element, "value", LintSeverity::Warning, "placeholder-unknown",
                      "#" + word + "# is neither a placeholder nor a variable of this directory");
            }
        }
        // Cleared so that the next directory starts with none pending.
        m_pendingPlaceholders.clear();
        for (const auto& where : texts) {
            for (const std::string& word : MarkedWords(textOf(where), '%')) {
                // %word% is an error only when it looks like a variable, so percent-encoded bytes
                // in addresses pass.
                if (LooksLikeVariable(word) && !defined("%" + word + "%")) {
                    AddAt(*where.first, where.second, LintSeverity::Error, "variable-undefined",
                          "%" + word + "% looks like a variable, but this directory defines none of that name");
                }
            }
        }
        for (std::size_t i = 0; i < variables.size(); ++i) {
            const VariableUse& variable = variables[i];
            // A variable is used when its full name, marks included, appears anywhere in
            // submiturl, listingurl or an item value; this is a plain substring search.
            const bool used = std::any_of(texts.begin(), texts.end(), [&](const auto& where) {
                return textOf(where).find(variable.name) != std::string::npos;
            });
            if (!used) {
                AddAt(*variable.element, "name", LintSeverity::Warning, "variable-unused",
                      "variable " + Quoted(variable.name) + " is used neither in the submiturl nor in a value");
            }
            // Every ordered pair is compared, so with "x" and "xy" the warning is placed on "xy".
            // An exact repeat is not its own prefix, because the other name must be longer.
            for (std::size_t j = 0; j < variables.size(); ++j) {
                const VariableUse& other = variables[j];
                if (other.name.size() > variable.name.size() && other.name.rfind(variable.name, 0) == 0) {
                    AddAt(*other.element, "name", LintSeverity::Warning, "variable-prefix",
                          "variable " + Quoted(other.name) + " begins with the name of variable " +
                              Quoted(variable.name) + ", which is replaced inside it");
                }
            }
        }
    }

    // Mapped elements get the line and column of their start tag; others get libxml2's line and
    // column 0.
    SourcePosition PositionOf(const xmlNode& element) const {
        const auto found = m_offsets.find(&element);
        if (found != m_offsets.end()) {
            return m_map.Position(found->second);
        }
        return SourcePosition{static_cast<int>(xmlGetLineNo(&element)), 0};
    }

    void Add(const xmlNode& element, LintSeverity severity, const char* code, std::string message) {
        const SourcePosition position = PositionOf(element);
        m_report.findings.push_back(LintFinding{position.line, position.column, severity, code, std::move(message)});
    }

    // A finding about one attribute, placed at the attribute when it is there.
    void AddAt(const xmlNode& element, const std::string& attribute, LintSeverity severity, const char* code,
               std::string message) {
        // Starts from the element's position and moves to the attribute only when the element is
        // mapped and the map finds that attribute in its tag; otherwise the finding stays at the
        // tag.
        SourcePosition position = PositionOf(element);
        const auto found = m_offsets.find(&element);
        if (found != m_offsets.end()) {
            if (std::optional<std::size_t> offset = m_map.AttributeOffset(found->second, attribute)) {
                position = m_map.Position(*offset);
            }
        }
        m_report.findings.push_back(LintFinding{position.line, position.column, severity, code, std::move(message)});
    }

    // The document is only read here.
    const xmlDoc& m_doc;
    XmlSourceMap m_map;
    LintReport& m_report;
    // Element to the offset of its start tag in the source; empty when mapping was refused.
    std::unordered_map<const xmlNode*, std::size_t> m_offsets;
    std::map<std::string, int> m_names;                                // name to its first line
    std::map<std::string, std::pair<std::string, int>> m_foldedNames; // lower-case name to the first spelling
    // #word# placeholders of the current directory that are neither known nor a wrong-case
    // spelling of one; they are settled and cleared at the end of each directory.
    std::vector<std::pair<const xmlNode*, std::string>> m_pendingPlaceholders;
};

} // namespace

// Any severity other than Error prints as "warning".
const char* LintSeverityName(LintSeverity severity) {
    return severity == LintSeverity::Error ? "error" : "warning";
}

LintReport LintDatabase(std::string_view xml, const std::string& file) {
    LintReport report;
    report.file = file;
    // On a parse failure the report takes the parser's message, line and column, and no Linter
    // runs.
    xml::ParseOutcome outcome = xml::ParseMemory(xml);
    if (outcome.status != xml::ParseStatus::Parsed) {
        report.error = outcome.status == xml::ParseStatus::Unreadable
                           ? "not well-formed XML" + (outcome.error.empty() ? "" : ": " + outcome.error)
                           : "out of memory while parsing";
        report.errorLine = outcome.errorLine;
        report.errorColumn = outcome.errorColumn;
        return report;
    }
    // The loader's own reading decides whether the file loads at all.
    if (DirectoryModel::ReadMemory(xml).status == DirectoryModel::ReadStatus::OverBudget) {
        report.error = "the file's entities expand beyond reason: the program does not load it";
        return report;
    }
    Linter(*outcome.doc, xml, report).Run();
    // A stable sort: findings on the same line and column keep the order the Linter made them in,
    // which follows the document walk.
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const LintFinding& a, const LintFinding& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    // Clean means no findings at all; warnings alone already make the status Findings.
    report.status = report.findings.empty() ? LintStatus::Clean : LintStatus::Findings;
    return report;
}

LintReport LintDatabaseFile(const std::string& path) {
    // fclose runs when the unique_ptr goes out of scope, on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    std::string text;
    bool failed = !file;
    if (file) {
        char buffer[65536];
        std::size_t got = 0;
        // Reads in 64 KiB chunks until fread returns 0; ferror then tells a read error apart from
        // end of file.
        while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
            text.append(buffer, got);
        }
        failed = std::ferror(file.get()) != 0;
    }
    if (failed) {
        LintReport report;
        report.file = path;
        // errno is read as the failed open or read left it.
        report.error = std::string("cannot read the file: ") + std::strerror(errno);
        return report;
    }
    return LintDatabase(text, path);
}

// Unreadable, and any value outside the listed ones, maps to the Unreadable exit status.
int LintExitStatus(const LintReport& report) {
    switch (report.status) {
    case LintStatus::Clean:
        return ExitStatusOf(ExitCause::Done);
    case LintStatus::Findings:
        return ExitStatusOf(ExitCause::Findings);
    case LintStatus::Unreadable:
        break;
    }
    return ExitStatusOf(ExitCause::Unreadable);
}

std::string FormatLintText(const LintReport& report) {
    // The file's name and what the messages quote of it are printed so that
    // each finding stays on its line and none can drive the terminal.
    const std::string file = TerminalText(report.file);
    std::string text;
    // An unreadable report prints one line, in the same file:line:column form as findings, and
    // nothing else.
    if (report.status == LintStatus::Unreadable) {
        return file + ":" + std::to_string(report.errorLine) + ":" + std::to_string(report.errorColumn) +
               ": error: unreadable: " + TerminalText(report.error) + "\n";
    }
    for (const LintFinding& finding : report.findings) {
        // One line per finding, "file:line:column: severity: code: message"; the code is printed
        // as it is.
        text += file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
                LintSeverityName(finding.severity) + ": " + finding.code + ": " + TerminalText(finding.message) + "\n";
    }
    if (!report.customFields.empty()) {
        // The custom fields go on one note line, each between '#' marks, in the report's sorted
        // order.
        text += file + ": note: custom fields:";
        for (const std::string& field : report.customFields) {
            text += " #" + TerminalText(field) + "#";
        }
        text += "\n";
    }
    if (report.timestamp) {
        text += report.file + ": note: timestamp: " + UtcTimeText(*report.timestamp) + "\n";
    }
    return text;
}

std::string FormatLintJson(const LintReport& report) {
    // Indexed by the status's numeric value, so the array's order must follow LintStatus's values.
    static const char* const kStatus[] = {"clean", "findings", "unreadable"};
    std::string json = "{\"file\":";
    AppendJsonString(json, report.file);
    json += ",\"status\":\"";
    json += kStatus[static_cast<int>(report.status)];
    json += "\"";
    // error, line and column are added only for an unreadable report; findings and customFields
    // are always present, possibly empty.
    if (report.status == LintStatus::Unreadable) {
        json += ",\"error\":";
        AppendJsonString(json, report.error);
        json += ",\"line\":" + std::to_string(report.errorLine) + ",\"column\":" + std::to_string(report.errorColumn);
    }
    json += ",\"findings\":[";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const LintFinding& finding = report.findings[i];
        json += i == 0 ? "" : ",";
        json += "{\"line\":" + std::to_string(finding.line) + ",\"column\":" + std::to_string(finding.column) +
                ",\"severity\":\"" + LintSeverityName(finding.severity) + "\",\"code\":";
        AppendJsonString(json, finding.code);
        json += ",\"message\":";
        AppendJsonString(json, finding.message);
        json += "}";
    }
    json += "],\"customFields\":[";
    for (std::size_t i = 0; i < report.customFields.size(); ++i) {
        json += i == 0 ? "" : ",";
        AppendJsonString(json, report.customFields[i]);
    }
    json += "]";
    if (report.timestamp) {
        // The timestamp is written as a bare number, not through UtcTimeText as in the text
        // output.
        json += ",\"timestamp\":" + std::to_string(*report.timestamp);
    }
    json += "}\n";
    return json;
}

} // namespace vantorel
