#pragma once

#include <filesystem>
#include <string>

namespace vantorel::test {

// What the program did when run from the command line.
struct CommandRun {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the built program with args (already quoted for the shell) on a data
// folder, without a display, its output caught in files of workFolder.
// environment adds variables ("TZ=UTC"). In a sanitizer build the program
// carries no suppressions for the libraries' leaks at exit: its exit status is
// what is tested.
CommandRun RunVantorel(const std::filesystem::path& dataFolder, const std::filesystem::path& workFolder,
                       const std::string& args, const std::string& environment = "");

} // namespace vantorel::test
