#pragma once

#include "support/TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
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

// The same through a shell, for a test that needs one (a umask set first):
// runs the built program as a user runs it from a shell, without a display,
// on the data folder `data`: `args` as they would be typed (quote what
// needs it). Its output goes through files in `work`. `environment` holds
// more NAME=value words for env(1) (TZ=UTC); `before` is a shell command run
// first (umask 077). In a sanitizer build the program carries no
// suppressions for the libraries' own leaks at exit: its exit status is what
// is tested.
inline ProgramRun RunVantorel(const std::filesystem::path& data, const std::filesystem::path& work,
                              const std::string& args, const std::string& environment = "",
                              const std::string& before = "") {
    const std::filesystem::path out = work / "stdout";
    const std::filesystem::path err = work / "stderr";
    const std::string command = (before.empty() ? "" : before + " && ") +
                                "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + environment +
                                (environment.empty() ? "" : " ") + "VANTOREL_DATA_DIR='" + data.string() +
                                "' '" VANTOREL_BINARY_DIR "/src/vantorel' " + args + " >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int raw = std::system(command.c_str());
    return ProgramRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

} // namespace vantorel::test
