#pragma once

#include <filesystem>
#include <string>

namespace vantorel::test {

// How a run of the program ended and what it wrote.
struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit (a signal)
    std::string out;
    std::string err;
};

// Runs the program built beside the tests without a display, with
// VANTOREL_DATA_DIR set to dataFolder. args are already quoted for the shell;
// environment holds more NAME=value words for env(1) (TZ=UTC); before is a
// shell command run first (umask 077). Standard output and error are caught
// in files in work. In a sanitizer build the program itself carries no
// suppressions for the libraries' own leaks at exit: its exit status is what
// is tested.
ProgramRun RunVantorel(const std::filesystem::path& dataFolder, const std::filesystem::path& work,
                       const std::string& args, const std::string& environment = "", const std::string& before = "");

} // namespace vantorel::test
