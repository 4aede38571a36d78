#include "directorydb/OwnDirectoryFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "directorydb/DirectoryRules.h"
#include "directorydb/XmlParse.h"
#include "history/HistoryExport.h"
#include "platform/AddressText.h"

namespace vantorel {
namespace {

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
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (Named(child, "directory") && Attribute(child, "name") == name) {
            return child;
        }
    }
    return nullptr;
}

// Attribute values go in as plain text: the writer escapes what needs it
// (markup characters, quotes, tabs and line breaks), so every byte comes back.
void SetAttribute(xmlNode* node, const char* name, const std::string& value) {
    xmlSetProp(node, X(name), X(value.c_str()));
}

void PutDirectoryNode(xmlNode* root, const OwnDirectory& directory, const std::string* replacedName) {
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
    const std::optional<std::string> changed = change(bytes);
    return changed && WriteExportFile(file, *changed, error);
}

} // namespace

bool ReadWholeFileOrNothing(const std::filesystem::path& file, std::string& bytes, std::string& error) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        bytes.clear();
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        error = "Could not read " + file.string() + ".";
        return false;
    }
    return true;
}

void PutOwnItems(xmlNode* directory, const std::vector<OwnDirectoryItem>& items) {
    for (xmlNode* child = directory->children; child != nullptr;) {
        xmlNode* next = child->next;
        if (Named(child, "item")) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
    for (const OwnDirectoryItem& item : items) {
        xmlNode* node = xmlNewDocNode(directory->doc, nullptr, X("item"), nullptr);
        SetAttribute(node, "name", item.name);
        SetAttribute(node, "index", std::to_string(item.index));
        SetAttribute(node, "type", "edit");
        SetAttribute(node, "value", item.value);
        xmlAddChild(directory, node);
    }
}

std::string RefuseDirectoryName(const std::string& name, bool taken) {
    if (name.empty()) {
        return "The name is empty.";
    }
    if (name.find(" [") != std::string::npos) {
        return "The name holds \" [\", which the directory list uses for its marks.";
    }
    if (name.find_first_of("\r\n") != std::string::npos) {
        return "The name holds a line break.";
    }
    if (taken) {
        return "A directory of this name is already listed.";
    }
    return {};
}

std::string RefuseSubmissionAddress(const std::string& address) {
    if (!IsWebAddress(address)) {
        return "The address must be an http or https address, such as https://directory.example/submit.html.";
    }
    return {};
}

std::optional<OwnDirectory> ReadOwnDirectory(const DirectoryModel& model, std::string_view name) {
    const DirectoryRecord* record = model.FindFirst(name);
    if (record == nullptr) {
        return std::nullopt;
    }
    OwnDirectory directory;
    directory.name = std::string(name);
    directory.submiturl = std::string(model.Text(record->submiturl).value_or(""));
    directory.onsubmit = std::string(model.Text(record->onsubmit).value_or(""));
    // An item lacking an attribute repeats the previous item's, as the fill reads them.
    OwnDirectoryItem item;
    for (const ItemRecord& itemRecord : model.Items(*record)) {
        if (std::optional<std::string_view> text = model.Text(itemRecord.name)) {
            item.name = *text;
        }
        if (std::optional<std::string_view> text = model.Text(itemRecord.index)) {
            item.index = ParseIndex(*text);
        }
        if (std::optional<std::string_view> text = model.Text(itemRecord.value)) {
            item.value = *text;
        }
        directory.items.push_back(item);
    }
    return directory;
}

std::optional<std::string> PutOwnDirectory(std::string_view fileBytes, const OwnDirectory& directory,
                                           const std::string* replacedName, std::string& error) {
    xmlNode* root = nullptr;
    xml::DocPtr doc = ParseOwnFile(fileBytes, root, error);
    if (!doc) {
        return std::nullopt;
    }
    PutDirectoryNode(root, directory, replacedName);
    return xml::Serialize(doc.get());
}

std::optional<std::string> AddOwnDirectories(std::string_view fileBytes, const std::vector<OwnDirectory>& directories,
                                             std::string& error) {
    xmlNode* root = nullptr;
    xml::DocPtr doc = ParseOwnFile(fileBytes, root, error);
    if (!doc) {
        return std::nullopt;
    }
    for (const OwnDirectory& directory : directories) {
        PutDirectoryNode(root, directory, nullptr);
    }
    return xml::Serialize(doc.get());
}

bool AddOwnDirectoriesToFile(const std::filesystem::path& file, const std::vector<OwnDirectory>& directories,
                             std::string& error) {
    return ChangeFile(file, error,
                      [&](const std::string& bytes) { return AddOwnDirectories(bytes, directories, error); });
}

std::optional<std::string> RemoveOwnDirectory(std::string_view fileBytes, const std::string& name,
                                              std::string& error) {
    xmlNode* root = nullptr;
    xml::DocPtr doc = ParseOwnFile(fileBytes, root, error);
    if (!doc) {
        return std::nullopt;
    }
    xmlNode* node = FindDirectory(root, name);
    if (node == nullptr) {
        error = "mydirdata.xml has no directory of this name.";
        return std::nullopt;
    }
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    return xml::Serialize(doc.get());
}

bool PutOwnDirectoryInFile(const std::filesystem::path& file, const OwnDirectory& directory,
                           const std::string* replacedName, std::string& error) {
    return ChangeFile(file, error,
                      [&](const std::string& bytes) { return PutOwnDirectory(bytes, directory, replacedName, error); });
}

bool RemoveOwnDirectoryFromFile(const std::filesystem::path& file, const std::string& name, std::string& error) {
    return ChangeFile(file, error, [&](const std::string& bytes) { return RemoveOwnDirectory(bytes, name, error); });
}

} // namespace vantorel
