#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UserMessages.h"

namespace vantorel {

// The kind of page element an item names.
enum class ControlType : int32_t {
    Edit = 0,
    ComboBox = 1,
    CheckBox = 2,
};

// One form field to fill, as the database lists it for a directory.
struct DirectoryItem {
    std::string name;                     // name or id of the page element
    ControlType type = ControlType::Edit; // kind of element
    int32_t index = 0;                    // which element of that name, from 0
    std::string value;                    // text to put in, variables already replaced
};

// A directory's variables resolved for one category and subcategory, ordered by
// name byte-wise (unsigned), a name that begins another coming first.
using VariableMap = std::map<std::string, std::string>;

// Replaces, entry by entry in the map's order, every occurrence of the entry's
// name by its value, left to right and without overlapping.
std::string ApplyVariables(const std::string& text, const VariableMap& variables);

// The directory database, dirdata.xml: which directories exist, in which order,
// and everything the program needs to submit to each.
class CDirectoryDatabase {
public:
    explicit CDirectoryDatabase(UserMessages& messages);
    ~CDirectoryDatabase();
    CDirectoryDatabase(const CDirectoryDatabase&) = delete;
    CDirectoryDatabase& operator=(const CDirectoryDatabase&) = delete;

    // Loads dirdata.xml from the data folder.
    bool Load();
    bool LoadFile(const std::string& path);
    // Loads a document held in memory, for tests and tools.
    bool LoadFromMemory(std::string_view xml);

    bool GetDirectoryNames(std::vector<std::string>& names);
    std::string GetDirectoryOnSubmit(const std::string& name);
    bool GetDirectoryVariables(const std::string& name, const std::string& category, const std::string& subcategory,
                               VariableMap& variables);
    std::string GetDirectorySubmitPage(const std::string& name, const std::string& category,
                                       const std::string& subcategory);
    bool GetDirectoryItems(const std::string& name, const std::string& category, const std::string& subcategory,
                           std::vector<DirectoryItem>& items);

private:
    struct Document;
    UserMessages& m_messages;
    std::unique_ptr<Document> m_document;
};

} // namespace vantorel
