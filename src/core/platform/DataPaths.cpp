/*
 * Builds the paths by joining fixed file and folder names onto folder; it only composes names and
 * touches nothing on disk, so none of the files need exist yet.
 */
#include "platform/DataPaths.h"

namespace vantorel {

DataPaths DataPaths::In(const std::filesystem::path& folder) {
    DataPaths paths;
    paths.folder = folder;
    paths.database = folder / "dirdata.xml";
    paths.databaseTimestamp = folder / "dirdata.timestamp";
    paths.stateFile = folder / "sv.dat";
    paths.history = folder / "history.sqlite";
    paths.ownDatabase = folder / "mydirdata.xml";
    paths.families = folder / "families.xml";
    paths.web = folder / "web";
    paths.evidence = folder / "evidence";
    return paths;
}

} // namespace vantorel
