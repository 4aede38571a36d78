#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directorydb/DirectoryModel.h"
#include "platform/DataPaths.h"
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
// name by its value, left to right and without overlapping. An entry whose
// replacement would make the text longer than `limit` bytes is left out, as
// entries applied to what earlier ones produced could otherwise ask for
// terabytes from a few short values.
std::string ApplyVariables(const std::string& text, const VariableMap& variables,
                           std::size_t limit = std::string::npos);

// The directory database, dirdata.xml: which directories exist, in which order,
// and everything the program needs to submit to each.
//
// Before the first load there is no document: queries return false or an
// empty text and show nothing. A file that is missing or not well formed
// gives an empty document: the name list is empty, and every per-directory
// query fails with its message as for an unknown name. Failures are shown
// through the injected UserMessages and the query goes on with what it has.
//
// Directories are looked up by comparing their `name` attribute byte by byte
// (the first match for single values, all matches in document order for
// lists); a name never becomes part of a query, so names with apostrophes,
// quotes or brackets, non-ASCII names and names of any length are found.
//
// Beside dirdata.xml the user may keep directories of their own in
// mydirdata.xml, in the same format. They are listed after the database's,
// and a name is looked up in dirdata.xml first: only a name that dirdata.xml
// lacks is answered from the user's file. A name that both files hold (an
// update brought a directory the user had added) is listed once, at the
// database's place; the user's entry stays in their file, where the commands
// that edit it still find it (HasOwnDirectory).
class CDirectoryDatabase {
public:
    explicit CDirectoryDatabase(UserMessages& messages);
    ~CDirectoryDatabase();
    CDirectoryDatabase(const CDirectoryDatabase&) = delete;
    CDirectoryDatabase& operator=(const CDirectoryDatabase&) = delete;

    // Loads the database (dirdata.xml), then the user's own directories
    // (mydirdata.xml). The result is the database's.
    bool Load(const DataPaths& paths);
    // Replaces the loaded document with the file's. True when it was read and
    // parsed; false, silently, when it is missing or not well formed (the
    // document is then empty). "exception on load" is shown only when the
    // parser runs out of memory; when not even the parser can be created
    // there is no document afterwards. The file is parsed safely: nothing is
    // fetched from the network, no external entity or DTD is read, and a
    // document that expands its entities beyond reason does not load.
    bool LoadFile(const std::string& path);
    // Why the last load did not give a document, in words (not well formed
    // at a line, no such file); empty after one that did.
    const std::string& LoadProblem() const { return m_loadProblem; }
    // Loads a document held in memory, for tests and tools.
    bool LoadFromMemory(std::string_view xml);
    // Makes a read done elsewhere (DirectoryModel::ReadFile, on another
    // thread) the loaded document, with the messages and the result that
    // LoadFile gives. Called on the thread that owns the database.
    bool Install(DirectoryModel::ReadOutcome outcome);

    // How the user's own directories were read.
    enum class OwnFileState {
        None,    // no file: the user has no directories of their own
        Read,    // read; OwnModel() holds them
        Damaged, // there but unreadable or not well formed: ignored and left as it is
    };
    // Replaces the user's own directories with the file's. A damaged file is
    // ignored and reported once: again only after it was read well or went
    // away in between. A missing file means none, silently.
    OwnFileState LoadOwnFile(const std::string& path);
    OwnFileState OwnState() const { return m_ownState; }

    // Replaces `names` with the names of all named directories, document order.
    bool GetDirectoryNames(std::vector<std::string>& names);
    // The success text of the first directory with this name.
    std::string GetDirectoryOnSubmit(const std::string& name);
    // Adds the variables of every directory with this name, resolved for the
    // category and subcategory; an earlier entry of a name is never replaced.
    bool GetDirectoryVariables(const std::string& name, const std::string& category, const std::string& subcategory,
                               VariableMap& variables);
    // The first such directory's submission address with the variables put in.
    std::string GetDirectorySubmitPage(const std::string& name, const std::string& category,
                                       const std::string& subcategory);
    // The same address worked out without a message: for the places that only
    // show it (a row's menu and tooltip), where the user has not chosen the
    // directory. "" when there is none.
    std::string QuietDirectorySubmitPage(const std::string& name, const std::string& category,
                                         const std::string& subcategory);
    // The first such directory's listing address (its optional `listingurl`
    // attribute) with the variables put in; nothing when the directory has
    // none or is unknown. Shows no message: the attribute is optional.
    std::optional<std::string> GetDirectoryListingPage(const std::string& name, const std::string& category,
                                                       const std::string& subcategory);
    // Appends the form items of every directory with this name; never empties
    // `items`. An item lacking an attribute repeats the previous item's field;
    // before any item gave them, type and index are Edit and 0.
    //
    // The address and the items of one call hold at most as many bytes as
    // reading the whole database may cost (see LoadFile): variables applied to
    // what earlier ones produced and items repeating a large value could
    // otherwise ask for terabytes from a small file. Past that, a variable is
    // left unreplaced and the item list ends early; no database in real use
    // comes near it.
    bool GetDirectoryItems(const std::string& name, const std::string& category, const std::string& subcategory,
                           std::vector<DirectoryItem>& items);

    // The loaded directories, for callers that read all of them (such as the
    // category choices); empty before the first load and after a failed one.
    const DirectoryModel& Model() const;
    // The user's own directories; empty when there are none or the file is damaged.
    const DirectoryModel& OwnModel() const;
    // Whether some directory of either file has this name.
    bool HasDirectory(std::string_view name) const;
    // Whether the name is answered from the user's own directories.
    bool IsOwnDirectory(std::string_view name) const;
    // Whether the user's own file holds a directory of this name, answered
    // from there or not.
    bool HasOwnDirectory(std::string_view name) const;
    // The names of the user's own directories that the database holds too,
    // in the user's file's order, each once.
    std::vector<std::string> OwnNamesInDatabase() const;
    // Whether the name is one of the user's own directories that the import
    // added (it has an `imported` attribute) and whose success text is still
    // empty. Such a directory's submissions cannot be confirmed: an empty
    // success text would otherwise count every submission as a success.
    bool AwaitsSuccessText(std::string_view name) const;

private:
    struct Document;
    // The directories that answer for a name, and the model they are in:
    // dirdata.xml's when it has the name, the user's otherwise.
    struct Located {
        const DirectoryModel* model = nullptr;
        std::vector<const DirectoryRecord*> directories;
    };
    Located Locate(std::string_view name) const;
    // GetDirectoryVariables and GetDirectorySubmitPage, telling messages what goes wrong.
    bool CollectVariables(const std::string& name, const std::string& category, const std::string& subcategory,
                          VariableMap& variables, UserMessages& messages);
    std::string SubmitPage(const std::string& name, const std::string& category, const std::string& subcategory,
                           UserMessages& messages);
    // Makes a read of the user's file their own directories, or none.
    OwnFileState InstallOwn(DirectoryModel::ReadOutcome outcome);

    UserMessages& m_messages;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<DirectoryModel> m_own; // null when there are none
    OwnFileState m_ownState = OwnFileState::None;
    bool m_ownDamageReported = false;
    std::string m_loadProblem;
};

} // namespace vantorel
