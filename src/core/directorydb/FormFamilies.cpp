/*
 * Reads and writes form families, each a set of required form field names plus the items that fill
 * those fields. Every edit parses XML text into a libxml2 tree, changes nodes and serializes the
 * whole document again; the *File variants read the file whole and write it back through
 * WriteFileReplacing. FamilyStore keeps the user's families ahead of the compiled-in shipped ones.
 * It records the user's file in LoadUserFile, picks a family for a form in Match, and AddFamily
 * writes the file first and updates its list only after the write succeeds.
 */
#include "directorydb/FormFamilies.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <libxml/tree.h>

#include "directorydb/DirectoryRules.h"
#include "directorydb/XmlParse.h"
#include "platform/ReplacementFile.h"
#include "util/StoredText.h"

namespace vantorel {

extern const std::string_view kShippedFamiliesXml;

namespace {

// A families file holding an empty r document element and a note for the user; it is handed to
// ParseRootedText together with the file's bytes.
const char kNewFile[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!-- Your own form families: a directory whose form holds every field of a family's\n"
                        "     signature is filled with that family's items. -->\n"
                        "<r/>\n";

// libxml2 takes unsigned xmlChar pointers; the cast passes the same bytes through unchanged.
const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

bool Named(const xmlNode* node, const char* name) {
    return xml::IsPlainElement(node, name);
}

std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
    return xml::AttributeText(node, name);
}

xml::DocPtr ParseFamilyFile(std::string_view xml, xmlNode*& root, std::string& error) {
    return xml::ParseRootedText(xml, kNewFile, "families.xml", "a families file", root, error);
}

// Unlike items in the directory database, an item here does not inherit from the one before it: a
// missing index becomes 0 and a missing value becomes empty, so <item name="title"/> gives title,
// 0, "". The type attribute is not read.
FormFamily ReadFamily(const xmlNode* element) {
    FormFamily family;
    family.name = Attribute(element, "name").value_or("");
    OwnDirectoryItem item;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (Named(child, "field")) {
            const std::string name = Attribute(child, "name").value_or("");
            // A repeated field counts only once, so a family listing url twice and nothing else
            // has a one-field signature and ParseFamilies drops it.
            if (!name.empty() && std::find(family.signature.begin(), family.signature.end(), name) ==
                                     family.signature.end()) {
                family.signature.push_back(name);
            }
        } else if (Named(child, "item")) {
            const std::optional<std::string> name = Attribute(child, "name");
            if (!name || name->empty()) {
                continue;
            }
            item.name = *name;
            item.index = ParseIndex(Attribute(child, "index").value_or("0"));
            item.value = Attribute(child, "value").value_or("");
            family.items.push_back(item);
        }
    }
    return family;
}

} // namespace

std::optional<std::vector<FormFamily>> ParseFamilies(std::string_view xml, std::string& error) {
    xmlNode* root = nullptr;
    xml::DocPtr doc = ParseFamilyFile(xml, root, error);
    if (!doc) {
        return std::nullopt;
    }
    std::vector<FormFamily> families;
    // Text and comment nodes between the elements fail Named and are skipped along with any other
    // element.
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (!Named(child, "family")) {
            continue;
        }
        FormFamily family = ReadFamily(child);
        // A nameless family, or one whose signature has fewer than two distinct names, is dropped
        // without an error.
        if (!family.name.empty() && family.signature.size() >= 2) {
            families.push_back(std::move(family));
        }
    }
    return families;
}

const std::vector<FormFamily>& ShippedFamilies() {
    // The lambda runs only once, on the first call; a function-local static's initialisation is
    // thread-safe. If the compiled-in text fails to parse, the result is an empty list and the
    // error is discarded.
    static const std::vector<FormFamily> families = [] {
        std::string error;
        std::vector<FormFamily> read = ParseFamilies(kShippedFamiliesXml, error).value_or(std::vector<FormFamily>{});
        for (FormFamily& family : read) {
            family.shipped = true;
        }
        return read;
    }();
    return families;
}

FormFamily FamilyFromLearnedForm(const std::string& name, const std::vector<std::string>& formFieldNames,
                                 const std::vector<OwnDirectoryItem>& items) {
    // No size check is made here: a form with a single named field gives a one-field family, which
    // AddFamily refuses.
    FormFamily family;
    family.name = name;
    for (const std::string& field : formFieldNames) {
        if (!field.empty() &&
            std::find(family.signature.begin(), family.signature.end(), field) == family.signature.end()) {
            family.signature.push_back(field);
        }
    }
    family.items = items;
    return family;
}

std::optional<std::string> PutFamily(std::string_view fileBytes, const FormFamily& stated, std::string& error) {
    // Names are what the family and its fields are known by: one the file
    // cannot hold is refused; a value loses what the file cannot hold.
    FormFamily family = stated;
    // The pointers stay valid because no vector in the copy changes size after this point. Item
    // values are stripped of unstorable characters in the same loop, while names are only checked.
    std::vector<const std::string*> names{&family.name};
    for (const std::string& field : family.signature) {
        names.push_back(&field);
    }
    for (OwnDirectoryItem& item : family.items) {
        names.push_back(&item.name);
        MakeStorable(item.value, Unstorable::Drop);
    }
    for (const std::string* name : names) {
        // Checking stops at the first refused name. The message quotes that name through
        // StorableText so the error text itself can be stored.
        if (const std::string reason = RefuseStorableText(*name); !reason.empty()) {
            error = "The name \"" + StorableText(*name) + "\" " + reason;
            return std::nullopt;
        }
    }
    xmlNode* root = nullptr;
    xml::DocPtr doc = ParseFamilyFile(fileBytes, root, error);
    if (!doc) {
        return std::nullopt;
    }
    xmlNode* node = nullptr;
    // Only the first family of that name is replaced; any later family of the same name stays as
    // it was.
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (Named(child, "family") && Attribute(child, "name") == family.name) {
            node = child;
            break;
        }
    }
    // Emptying the existing element rather than replacing it keeps its place among its siblings
    // and any other attributes it carries; xmlSetProp below then overwrites the name.
    if (node != nullptr) {
        while (node->children != nullptr) {
            xmlNode* child = node->children;
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
    } else {
        node = xmlNewDocNode(doc.get(), nullptr, X("family"), nullptr);
        xmlAddChild(root, node);
    }
    xmlSetProp(node, X("name"), X(family.name.c_str()));
    for (const std::string& field : family.signature) {
        xmlNode* child = xmlNewDocNode(doc.get(), nullptr, X("field"), nullptr);
        xmlSetProp(child, X("name"), X(field.c_str()));
        xmlAddChild(node, child);
    }
    for (const OwnDirectoryItem& item : family.items) {
        xmlNode* child = xmlNewDocNode(doc.get(), nullptr, X("item"), nullptr);
        xmlSetProp(child, X("name"), X(item.name.c_str()));
        xmlSetProp(child, X("index"), X(std::to_string(item.index).c_str()));
        // Every item is written with type edit and with all of its attributes, so reading it back
        // never depends on the item before it.
        xmlSetProp(child, X("type"), X("edit"));
        xmlSetProp(child, X("value"), X(item.value.c_str()));
        xmlAddChild(node, child);
    }
    return xml::Serialize(doc.get());
}

std::optional<std::string> ApplyFamilyToImported(std::string_view ownFileBytes, const FormFamily& family,
                                                 std::size_t& changed, std::string& error) {
    changed = 0;
    xmlNode* root = nullptr;
    const xml::DocPtr doc = xml::ParseRootedText(ownFileBytes, "<r/>", "mydirdata.xml", "a directory database", root, error);
    if (!doc) {
        return std::nullopt;
    }
    for (xmlNode* directory = root->children; directory != nullptr; directory = directory->next) {
        // The mere presence of the imported attribute selects a directory, whatever its value, so
        // one mapped earlier by rules or by another family is mapped again.
        if (!Named(directory, "directory") || !Attribute(directory, "imported")) {
            continue;
        }
        // The recorded field names, space-separated.
        std::vector<std::string> fields;
        const std::string recorded = Attribute(directory, "formfields").value_or("");
        // Splits on single spaces and skips empty pieces, so "url  title " gives url and title.
        for (std::size_t at = 0; at < recorded.size();) {
            std::size_t end = recorded.find(' ', at);
            end = end == std::string::npos ? recorded.size() : end;
            if (end > at) {
                fields.push_back(recorded.substr(at, end - at));
            }
            at = end + 1;
        }
        const auto has = [&](const std::string& name) {
            return std::find(fields.begin(), fields.end(), name) != fields.end();
        };
        if (!std::all_of(family.signature.begin(), family.signature.end(), has)) {
            continue;
        }
        std::vector<OwnDirectoryItem> items;
        // Only the items for fields this form recorded are kept, in the family's order;
        // PutOwnItems then replaces all of the directory's item elements with them.
        std::copy_if(family.items.begin(), family.items.end(), std::back_inserter(items),
                     [&](const OwnDirectoryItem& item) { return has(item.name); });
        PutOwnItems(directory, items);
        // The mark becomes, for example, family:Example Script; removing review and reviewnote
        // clears the flag that asked the user to check the mapping.
        xmlSetProp(directory, X("imported"), X(("family:" + family.name).c_str()));
        xmlUnsetProp(directory, X("review"));
        xmlUnsetProp(directory, X("reviewnote"));
        ++changed;
    }
    return xml::Serialize(doc.get());
}

bool ApplyFamilyToImportedFile(const std::filesystem::path& ownFile, const FormFamily& family, std::size_t& changed,
                               std::string& error) {
    std::string bytes;
    if (!ReadWholeFileOrNothing(ownFile, bytes, error)) {
        return false;
    }
    changed = 0;
    // A missing or empty file has no directories to teach, so there is nothing to write.
    if (bytes.empty()) {
        return true;
    }
    const std::optional<std::string> applied = ApplyFamilyToImported(bytes, family, changed, error);
    // The file is written only when at least one directory changed, so an unchanged file is never
    // rewritten.
    return applied && (changed == 0 || WriteFileReplacing(ownFile, *applied, kDataFileMode, error));
}

FamilyStore::FamilyStore() {
    // Until a user file is loaded, the store holds only the shipped families.
    Combine({});
}

void FamilyStore::Combine(std::vector<FormFamily> user) {
    m_families = std::move(user);
    const std::vector<FormFamily>& shipped = ShippedFamilies();
    // The user's families come first; Match relies on this order to break ties in their favour.
    m_families.insert(m_families.end(), shipped.begin(), shipped.end());
}

bool FamilyStore::LoadUserText(std::string_view xml, std::string& error) {
    m_userFileDamaged = false;
    // Empty text means the user has no families yet, which is not damage.
    if (xml.empty()) {
        Combine({});
        return true;
    }
    std::optional<std::vector<FormFamily>> user = ParseFamilies(xml, error);
    // On a parse failure the damaged flag stays set and the store falls back to the shipped
    // families alone, so a later AddFamily cannot write over the unreadable file.
    m_userFileDamaged = !user;
    Combine(user.value_or(std::vector<FormFamily>{}));
    return user.has_value();
}

bool FamilyStore::LoadUserFile(const std::filesystem::path& file, std::string& error) {
    // The path is recorded even when reading fails, so AddFamily can name the file in its refusal.
    m_userFile = file;
    std::string bytes;
    if (!ReadWholeFileOrNothing(file, bytes, error)) {
        m_userFileDamaged = true;
        Combine({});
        return false;
    }
    return LoadUserText(bytes, error);
}

const FormFamily* FamilyStore::Match(const std::vector<std::string>& formFieldNames) const {
    const FormFamily* best = nullptr;
    for (const FormFamily& family : m_families) {
        const bool holds = std::all_of(family.signature.begin(), family.signature.end(), [&](const std::string& f) {
            return std::find(formFieldNames.begin(), formFieldNames.end(), f) != formFieldNames.end();
        });
        // The user's come first, so on a tie they stay chosen.
        if (holds && (best == nullptr || family.signature.size() > best->signature.size())) {
            best = &family;
        }
    }
    return best;
}

bool FamilyStore::AddFamily(const FormFamily& family, std::string& error) {
    if (family.name.empty() || family.signature.size() < 2) {
        error = "A family needs a name and at least two fields in its signature.";
        return false;
    }
    if (m_userFile.empty()) {
        error = "No families file was read.";
        return false;
    }
    if (m_userFileDamaged) {
        error = m_userFile.string() + " could not be read, so it is not written over.";
        return false;
    }
    // The file is read again rather than rebuilt from memory, so whatever it holds besides this
    // family is kept as it is on disk.
    std::string bytes;
    if (!ReadWholeFileOrNothing(m_userFile, bytes, error)) {
        return false;
    }
    const std::optional<std::string> changed = PutFamily(bytes, family, error);
    if (!changed || !WriteFileReplacing(m_userFile, *changed, kDataFileMode, error)) {
        return false;
    }
    // The in-memory list is rebuilt only after the write succeeds. Shipped copies and any older
    // family of this name are taken out, and the new family goes last among the user's.
    std::vector<FormFamily> user(m_families.begin(), m_families.end());
    user.erase(std::remove_if(user.begin(), user.end(),
                              [&](const FormFamily& f) { return f.shipped || f.name == family.name; }),
               user.end());
    FormFamily added = family;
    added.shipped = false;
    user.push_back(std::move(added));
    Combine(std::move(user));
    return true;
}

} // namespace vantorel
