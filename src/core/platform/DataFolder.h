#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// Everything the data folder decision depends on, gathered so the decision
// itself can be tested without touching the real environment.
struct DataFolderInputs {
    std::filesystem::path executableDir;                 // folder of the running executable
    std::optional<std::string> overrideDir;              // VANTOREL_DATA_DIR
    std::optional<std::string> xdgDataHome;              // XDG_DATA_HOME
    std::optional<std::string> home;                     // HOME
    std::optional<std::string> accountHome;              // the home folder in the password database
    std::vector<std::filesystem::path> shippedDatabases; // candidates for the shipped dirdata.xml, in order
};

// The rule: VANTOREL_DATA_DIR when set; else the executable's folder when it
// holds dirdata.xml and is writable (a build tree, an unpacked archive); else
// $XDG_DATA_HOME/vantorel, by default ~/.local/share/vantorel. The home folder
// is HOME, or the user's account's when HOME is not set. Empty when there is
// no home folder to be had: never a folder that another user could make
// first. Pure: it only looks at the file system, it changes nothing.
std::filesystem::path ResolveDataFolder(const DataFolderInputs& inputs);

// Why this process has no data folder, for the user; empty when it has one.
std::string DataFolderProblem();

// Makes sure a data folder other than the executable's exists and holds a
// database: creates the folder and, when it has no dirdata.xml, copies the
// first shipped database that exists (through a temporary file and a rename,
// so a half-copied database is never left behind). The folder is made 0700
// and the program's own files in it (OwnDataFiles) 0600, whoever made them;
// symbolic links are not followed. Returns false when the folder could not be
// created; a missing shipped database is not an error.
bool PrepareDataFolder(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& shippedDatabases);

// The inputs of this process: /proc/self/exe and the environment.
DataFolderInputs CurrentDataFolderInputs();

// The data folder of this process, decided and prepared anew on every call
// (a few file system checks). Throws std::runtime_error when there is none
// (see DataFolderProblem, which the program asks first). Only the program's
// start asks it, once, and hands the folder's files on (DataPaths).
std::filesystem::path DataFolder();

// Whether writing file would put something in place of one of the program's
// own files in the data folder: the databases, the state file, profiles.ini,
// the history (with its journals, temporary files and the copies set aside,
// all named after the file they belong to), or anything in a folder within the data
// folder (the browser's data). A file named by a link is compared by where
// the link's folder leads, as a replacement renames over the name itself.
bool IsDataFolderOwnFile(const std::filesystem::path& file, const std::filesystem::path& folder);

// The files of the data folder that only the program itself writes: the
// state file, both directory databases (and the installed one's timestamp), the profiles' settings and the
// history with its journal files.
std::vector<std::filesystem::path> OwnDataFiles(const std::filesystem::path& folder);

// Why an export must not be written to file: it is one of folder's own files.
// Compared by what the file is, not by how it is named: a relative name, a
// symbolic link or a hard link to one of them is refused as well, and so is a
// name that would become one of them once created, and whatever
// IsDataFolderOwnFile counts as the program's own. Empty when the export may
// be written there.
std::string RefuseExportTarget(const std::filesystem::path& file, const std::filesystem::path& folder);

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path ExecutableDir();

} // namespace vantorel
