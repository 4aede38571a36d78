/*
 * Gets an import ready by loading the shipped and own directory databases into a temporary
 * CDirectoryDatabase and filling setup.known from it. It also loads the user's form families, and
 * makes the writer that adds directories to the own file.
 */
#include "import/DirectoryImport.h"

#include "platform/MessageCollector.h"

namespace vantorel {

bool PrepareImport(const std::filesystem::path& database, const std::filesystem::path& ownDatabase,
                   const std::filesystem::path& familiesFile, ImportSetup& setup, std::string& error) {
    MessageCollector messages;
    CDirectoryDatabase directories(messages);
    directories.LoadFile(database.string());
    // Only a Damaged own file stops the import; every other load state carries on.
    if (directories.LoadOwnFile(ownDatabase.string()) == CDirectoryDatabase::OwnFileState::Damaged) {
        error = ownDatabase.string() +
                " cannot be read as a directory database; nothing is added to it until it is mended or moved away.";
        return false;
    }
    setup.known = KnownDirectories::FromDatabase(directories);
    std::string familiesError;
    // A user families file that fails to load only adds a warning, and the function still returns
    // true.
    if (!setup.families.LoadUserFile(familiesFile, familiesError)) {
        setup.warnings.push_back(familiesError + " Only the shipped form families are used.");
    }
    return true;
}

DirectoryImport::Writer OwnDirectoryWriter(std::filesystem::path ownDatabase) {
    // The lambda owns the moved path, so the writer stays usable after the caller's argument is
    // gone.
    return [file = std::move(ownDatabase)](const std::vector<OwnDirectory>& directories,
                                           std::vector<std::string>& refused, std::string& error) {
        return AddOwnDirectoriesToFile(file, directories, refused, error);
    };
}

} // namespace vantorel
