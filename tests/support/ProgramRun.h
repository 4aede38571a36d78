#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantorel::test {

// What a program run to its end left: its exit status (-1 when a signal ended
// it or it could not be started) and everything it wrote.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end, without a shell: command[0] is its path, the rest
// its arguments, each passed as it is. It reads nothing (standard input is
// /dev/null) and inherits this process's environment, changed by
// environmentChanges: "NAME=value" sets a variable, a bare "NAME" removes it.
ProgramRun RunProgram(const std::vector<std::string>& command, const std::vector<std::string>& environmentChanges);

// The program this build made (build/src/vantorel).
std::filesystem::path VantorelProgram();

// Runs the built program with these arguments as a user runs it from a
// terminal without a display: DISPLAY and WAYLAND_DISPLAY removed, the data
// folder given by VANTOREL_DATA_DIR. It reaches no session bus (none is named
// and, without a display, none can be started) and GTK's accessibility bridge
// is off, so the result never depends on whether the machine has one. In a
// sanitizer build the program reports leaks with the suppressions the test
// programs carry, so only third-party leaks are left out. environmentChanges
// come last and may override any of this (a test of the program on a session
// bus names its own).
ProgramRun RunVantorel(const std::filesystem::path& dataFolder, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environmentChanges = {});

} // namespace vantorel::test
