#pragma once

#include <filesystem>

namespace vantorel {

// The data folder and the files in it, resolved once when the program starts
// (the window's application, or the command line) and handed to every object
// that reads or writes one of them. Nothing else looks the data folder up,
// so a test, or a second folder, needs no change to the environment.
struct DataPaths {
    std::filesystem::path folder;
    std::filesystem::path database;    // dirdata.xml
    // dirdata.timestamp: the signed time of the installed database and its
    // hash, written with each update, so that no older database replaces it
    std::filesystem::path databaseTimestamp;
    std::filesystem::path stateFile;   // sv.dat
    std::filesystem::path history;     // history.sqlite
    std::filesystem::path ownDatabase; // mydirdata.xml, the user's own directories
    std::filesystem::path families;    // families.xml, the user's own form families
    std::filesystem::path web;         // web/, the engine's website data
    std::filesystem::path evidence;    // evidence/, the pictures of the pages submitted and their answers

    // The files of the data folder folder, as the program names them.
    static DataPaths In(const std::filesystem::path& folder);
};

} // namespace vantorel
