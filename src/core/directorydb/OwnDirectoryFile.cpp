/*
 * Edits the user's own directory file, mydirdata.xml: each change parses the text into a libxml2
 * tree, finds or adds a directory element, sets its attributes and items, and serializes the whole
 * document. PutOwnDirectory, AddOwnDirectories and ChangeOwnAttributes also read the new text back
 * with DirectoryModel::ReadMemory and give nothing when it does not load. The *File variants go
 * through ChangeFile: read the whole file (a missing one reads as empty), change the text, then
 * write it with WriteFileReplacing. The file also holds name and address checks and
 * ReadOwnDirectory, which reads a directory from a loaded model.
 */
#include "directorydb/OwnDirectoryFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "directorydb/DirectoryRules.h"
#include "directorydb/ItemInheritance.h"
#include "directorydb/XmlParse.h"
#include "platform/AddressText.h"
#include "platform/ReplacementFile.h"
#include "util/StoredText.h"

namespace vantorel {
namespace {

// A directory database with an empty r document element and a note for the user; it is handed to
// ParseRootedText together with the file's bytes.
const char kNewFile[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!-- Your own directories, in the format of dirdata.xml. Vantorel lists them after the\n"
                        "     directories of dirdata.xml; an update of the database never changes this file. -->\n"
                        "<r/>\n";

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

bool Named(const xmlNode* node, const char* name) {
    return xml::IsPlainElement(node, name);
}

std::optional<std::string> Attribute(xmlNode* node, const char* name) {
    return xml::AttributeText(node, name);
}

// The document element `r` of the file's text; null, with the reason, when
// the text is not a directory database.
xml::DocPtr ParseOwnFile(std::string_view fileBytes, xmlNode*& root, std::string& error) {
    return xml::ParseRootedText(fileBytes, kNewFile, "mydirdata.xml", "a directory database", root, error);
}

xmlNode* FindDirectory(xmlNode* root, const std::string& name) {
    // Names are compared as exact bytes, and a directory without a name attribute never matches
    // because nullopt never equals a string. The first match wins, so later directories of the
    // same name can be neither found nor edited here.
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (Named(child, "directory") && Attribute(child, "name") == name) {
            return child;
        }
    }
    return nullptr;
}

// The document of the file's text and in it the first directory of that
// name; null, with the reason in error, when the text is not a directory
// database or has no such directory.
xml::DocPtr ParseWithDirectory(std::string_view fileBytes, const std::string& name, xmlNode*& directory,
                               std::string& error) {
    xmlNode* root = nullptr;
    xml::DocPtr doc = ParseOwnFile(fileBytes, root, error);
    if (!doc) {
        return doc;
    }
    directory = FindDirectory(root, name);
    if (directory == nullptr) {
        error = "mydirdata.xml has no directory of this name.";
        return nullptr;
    }
    return doc;
}

// Attribute values go in as plain text: the writer escapes what needs it
// (markup characters, quotes, tabs and line breaks), so every byte comes back.
void SetAttribute(xmlNode* node, const char* name, const std::string& value) {
    xmlSetProp(node, X(name), X(value.c_str()));
}

// Why a text given for one of the file's names cannot be written; empty when it can.
std::string RefuseNamed(const std::string& what, const std::string& text) {
    // Example: with what set to "directory's name", a reason R becomes "The directory's name R".
    const std::string reason = RefuseXmlText(text);
    return reason.empty() ? reason : "The " + what + " " + reason;
}

// The directory as the file can hold it: a name (the directory's, its
// address, a field's or an attribute's) that the file cannot hold is refused
// with the reason in error, as it is what the directory or the field is known
// by; characters the file cannot hold are dropped from the other texts.
std::optional<OwnDirectory> Writable(const OwnDirectory& directory, std::string& error) {
    // The checks run in a fixed order (the directory's name, its address, each item's name, then
    // each attribute's name), and once one refuses, the later ones are skipped, so error reports
    // only the first problem.
    std::string refusal = RefuseNamed("directory's name", directory.name);
    if (refusal.empty()) {
        refusal = RefuseNamed("submission address", directory.submiturl);
    }
    for (const OwnDirectoryItem& item : directory.items) {
        if (refusal.empty()) {
            refusal = RefuseNamed("field name \"" + item.name + "\"", item.name);
        }
    }
    for (const auto& attribute : directory.attributes) {
        if (refusal.empty()) {
            refusal = RefuseNamed("attribute name \"" + attribute.first + "\"", attribute.first);
        }
    }
    if (!refusal.empty()) {
        error = refusal;
        // The message can quote a refused field or attribute name as given, which may hold the
        // very characters that were refused.
        DropNonXmlCharacters(error); // the message itself is shown and may be logged
        return std::nullopt;
    }
    // Values are never refused; they only lose the characters the file cannot hold.
    OwnDirectory writable = directory;
    DropNonXmlCharacters(writable.onsubmit);
    for (OwnDirectoryItem& item : writable.items) {
        DropNonXmlCharacters(item.value);
    }
    for (auto& attribute : writable.attributes) {
        DropNonXmlCharacters(attribute.second);
    }
    return writable;
}

// The file's new text, when the loader reads it back: the last word before
// anything is written.
std::optional<std::string> ReadableText(std::string text, std::string& error) {
    // The whole new text goes through the same reader that loads the database, and the model is
    // discarded. A text the program could not load again is never returned.
    if (DirectoryModel::ReadMemory(text).status != DirectoryModel::ReadStatus::Read) {
        error = "mydirdata.xml would not read back with this change, so it was left as it was.";
        return std::nullopt;
    }
    return text;
}

void PutDirectoryNode(xmlNode* root, const OwnDirectory& directory, const std::string* replacedName) {
    // With no replacedName, or none found in the file, the directory is appended as the last child
    // of r. When one is replaced, its position and any attributes not set again here stay; a
    // rename keeps its place because name is overwritten.
    xmlNode* node = replacedName != nullptr ? FindDirectory(root, *replacedName) : nullptr;
    if (node == nullptr) {
        node = xmlNewDocNode(root->doc, nullptr, X("directory"), nullptr);
        xmlAddChild(root, node);
    }
    SetAttribute(node, "name", directory.name);
    SetAttribute(node, "submiturl", directory.submiturl);
    SetAttribute(node, "onsubmit", directory.onsubmit);
    for (const auto& [name, value] : directory.attributes) {
        SetAttribute(node, name.c_str(), value);
    }
    PutOwnItems(node, directory.items);
}

template <typename Change>
bool ChangeFile(const std::filesystem::path& file, std::string& error, Change change) {
    std::string bytes;
    if (!ReadWholeFileOrNothing(file, bytes, error)) {
        return false;
    }
    // When change gives nothing, its error is already set and the file is not touched.
    const std::optional<std::string> changed = change(bytes);
    return changed && WriteFileReplacing(file, *changed, kDataFileMode, error);
}

} // namespace

bool ReadWholeFileOrNothing(const std::filesystem::path& file, std::string& bytes, std::string& error) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        bytes.clear();
        return true;
    }
    // Something other than a file (a folder in its place) is refused before
    // the stream reads it: reading a folder throws inside the standard library.
    std::error_code kind;
    if (!std::filesystem::is_regular_file(file, kind)) {
        error = "Could not read " + file.string() + ": it is not a file.";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    // The catch turns a failure thrown by the stream into badbit, so the single check below
    // handles both kinds of failure.
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        in.setstate(std::ios::badbit);
    }
    // A file that exists but cannot be opened, such as one without read permission, ends here as
    // well.
    if (in.bad() || !in.is_open()) {
        error = "Could not read " + file.string() + ".";
        return false;
    }
    return true;
}

void PutOwnItems(xmlNode* directory, const std::vector<OwnDirectoryItem>& items) {
    // Only item elements are removed; comments, text and any other children stay, and the new
    // items are appended after them.
    for (xmlNode* child = directory->children; child != nullptr;) {
        xmlNode* next = child->next;
        if (Named(child, "item")) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
    // Each item is written with every attribute, its index as decimal text, so reading it back
    // never depends on inheritance from the item before it.
    for (const OwnDirectoryItem& item : items) {
        xmlNode* node = xmlNewDocNode(directory->doc, nullptr, X("item"), nullptr);
        SetAttribute(node, "name", item.name);
        SetAttribute(node, "index", std::to_string(item.index));
        SetAttribute(node, "type", "edit");
        SetAttribute(node, "value", item.value);
        xmlAddChild(directory, node);
    }
}

std::string RefuseXmlText(std::string_view text) {
    return RefuseStorableText(text);
}

bool DropNonXmlCharacters(std::string& text) {
    return MakeStorable(text, Unstorable::Drop);
}

std::string RefuseDirectoryName(const std::string& name, bool taken) {
    if (name.empty()) {
        return "The name is empty.";
    }
    // Example: "Links [old]" is refused, because the directory list uses " [" for its marks.
    if (name.find(" [") != std::string::npos) {
        return "The name holds \" [\", which the directory list uses for its marks.";
    }
    if (name.find_first_of("\r\n") != std::string::npos) {
        return "The name holds a line break.";
    }
    if (const std::string reason = RefuseXmlText(name); !reason.empty()) {
        return "The name " + reason;
    }
    // Being taken is checked last, so a name that is both taken and malformed reports what is
    // wrong with its text.
    if (taken) {
        return "A directory of this name is already listed.";
    }
    return {};
}

std::string RefuseSubmissionAddress(const std::string& address) {
    if (!IsWebAddress(address)) {
        return "The address must be an http or https address, such as https://directory.example/submit.html.";
    }
    if (const std::string reason = RefuseXmlText(address); !reason.empty()) {
        return "The address " + reason;
    }
    return {};
}

std::optional<OwnDirectory> ReadOwnDirectory(const DirectoryModel& model, std::string_view name) {
    // Only the first directory of the name is read, the same one FindFirst gives every
    // single-valued lookup.
    const DirectoryRecord* record = model.FindFirst(name);
    if (record == nullptr) {
        return std::nullopt;
    }
    OwnDirectory directory;
    directory.name = std::string(name);
    directory.submiturl = std::string(model.Text(record->submiturl).value_or(""));
    directory.onsubmit = std::string(model.Text(record->onsubmit).value_or(""));
    // Read as the fill reads them; every item of the user's own is of type edit.
    OwnDirectoryItem item;
    for (const ItemRecord& itemRecord : model.Items(*record)) {
        InheritItem(
            model, itemRecord, item, [](std::string_view text) { return std::string(text); },
            [](std::string_view) {});
        directory.items.push_back(item);
    }
    return directory;
}

std::optional<std::string> PutOwnDirectory(std::string_view fileBytes, const OwnDirectory& directory,
                                           const std::string* replacedName, std::string& error) {
    // Writable runs before the parse, so a refused name is reported even when the file text itself
    // is fine.
    const std::optional<OwnDirectory> writable = Writable(directory, error);
    if (!writable) {
        return std::nullopt;
    }
    xmlNode* root = nullptr;
    xml::DocPtr doc = ParseOwnFile(fileBytes, root, error);
    if (!doc) {
        return std::nullopt;
    }
    PutDirectoryNode(root, *writable, replacedName);
    return ReadableText(xml::Serialize(doc.get()), error);
}

std::optional<std::string> AddOwnDirectories(std::string_view fileBytes, const std::vector<OwnDirectory>& directories,
                                             std::vector<std::string>& refused, std::string& error) {
    // Each slot stays empty unless its directory is refused; Writable writes its refusal straight
    // into that slot.
    refused.assign(directories.size(), std::string());
    std::vector<std::optional<OwnDirectory>> writable;
    writable.reserve(directories.size());
    for (std::size_t i = 0; i < directories.size(); ++i) {
        writable.push_back(Writable(directories[i], refused[i]));
    }
    // The file with the directories whose `chosen` says so.
    const auto withDirectories = [&](const auto& chosen) -> std::optional<std::string> {
        xmlNode* root = nullptr;
        xml::DocPtr doc = ParseOwnFile(fileBytes, root, error);
        if (!doc) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < writable.size(); ++i) {
            if (writable[i] && chosen(i)) {
                PutDirectoryNode(root, *writable[i], nullptr);
            }
        }
        return xml::Serialize(doc.get());
    };
    std::optional<std::string> text = withDirectories([](std::size_t) { return true; });
    // The usual case: all writable directories together read back, and the text is returned after
    // a single check. A parse failure of the file itself is passed on unchanged.
    if (!text || DirectoryModel::ReadMemory(*text).status == DirectoryModel::ReadStatus::Read) {
        return text;
    }
    // Some directory would leave a file that does not read back: each is
    // tried alone, and only those that spoil the file are refused.
    for (std::size_t i = 0; i < writable.size(); ++i) {
        if (writable[i]) {
            // A directory whose text parses but does not read back alone is refused; one that only
            // fails in combination with others is not caught here and makes the final ReadableText
            // fail the whole call.
            const std::optional<std::string> alone = withDirectories([i](std::size_t j) { return j == i; });
            if (alone && DirectoryModel::ReadMemory(*alone).status != DirectoryModel::ReadStatus::Read) {
                refused[i] = "mydirdata.xml would not read back with this directory in it.";
                writable[i].reset();
            }
        }
    }
    // The remaining directories are put in once more, and the result must pass the read-back check
    // before it is returned.
    text = withDirectories([](std::size_t) { return true; });
    return text ? ReadableText(std::move(*text), error) : text;
}

bool AddOwnDirectoriesToFile(const std::filesystem::path& file, const std::vector<OwnDirectory>& directories,
                             std::vector<std::string>& refused, std::string& error) {
    return ChangeFile(file, error, [&](const std::string& bytes) {
        return AddOwnDirectories(bytes, directories, refused, error);
    });
}

std::optional<std::string> RemoveOwnDirectory(std::string_view fileBytes, const std::string& name,
                                              std::string& error) {
    xmlNode* node = nullptr;
    // The first directory of that name is removed; any later one of the same name stays. The
    // result is not read back before it is returned.
    xml::DocPtr doc = ParseWithDirectory(fileBytes, name, node, error);
    if (!doc) {
        return std::nullopt;
    }
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    return xml::Serialize(doc.get());
}

std::optional<std::string> ChangeOwnAttributes(std::string_view fileBytes, const std::string& name,
                                               const std::vector<std::pair<std::string, std::string>>& set,
                                               const std::vector<std::string>& removed, std::string& error) {
    for (const auto& [attribute, value] : set) {
        // Only the set list is refused for these two attributes; name and address changes go
        // through PutOwnDirectory, which checks them.
        if (attribute == "name" || attribute == "submiturl") {
            error = "A directory's name and address are not changed this way.";
            return std::nullopt;
        }
        // Unlike Writable, a value that holds characters the file cannot hold is refused rather
        // than stripped.
        if (const std::string refused = RefuseNamed("value of " + attribute, value); !refused.empty()) {
            error = refused;
            return std::nullopt;
        }
    }
    xmlNode* node = nullptr;
    xml::DocPtr doc = ParseWithDirectory(fileBytes, name, node, error);
    if (!doc) {
        return std::nullopt;
    }
    for (const auto& [attribute, value] : set) {
        SetAttribute(node, attribute.c_str(), value);
    }
    // Removals come after the sets, so an attribute named in both ends up absent.
    for (const std::string& attribute : removed) {
        xmlUnsetProp(node, X(attribute.c_str()));
    }
    return ReadableText(xml::Serialize(doc.get()), error);
}

std::optional<std::vector<std::pair<std::string, std::string>>>
ReadOwnAttributes(std::string_view fileBytes, const std::string& name, std::string& error) {
    xmlNode* node = nullptr;
    xml::DocPtr doc = ParseWithDirectory(fileBytes, name, node, error);
    if (!doc) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> attributes;
    // The attributes come in the element's order and include name and submiturl; each value is
    // taken through AttributeText rather than from the raw node.
    for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        const char* attributeName = reinterpret_cast<const char*>(attribute->name);
        attributes.emplace_back(attributeName, Attribute(node, attributeName).value_or(""));
    }
    return attributes;
}

bool ChangeOwnAttributesInFile(const std::filesystem::path& file, const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& set,
                               const std::vector<std::string>& removed, std::string& error) {
    return ChangeFile(file, error,
                      [&](const std::string& bytes) { return ChangeOwnAttributes(bytes, name, set, removed, error); });
}

bool PutOwnDirectoryInFile(const std::filesystem::path& file, const OwnDirectory& directory,
                           const std::string* replacedName, std::string& error) {
    // A null replacedName adds the directory as a new element; otherwise the first directory of
    // that name is updated in place.
    return ChangeFile(file, error,
                      [&](const std::string& bytes) { return PutOwnDirectory(bytes, directory, replacedName, error); });
}

bool RemoveOwnDirectoryFromFile(const std::filesystem::path& file, const std::string& name, std::string& error) {
    return ChangeFile(file, error, [&](const std::string& bytes) { return RemoveOwnDirectory(bytes, name, error); });
}

} // namespace vantorel
