#pragma once

#include "support/TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vantorel::test {

// What the program said and how it ended.
struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit (a signal)
    std::string out;
    std::string err;
};

// Runs the built program as a user runs it from a shell, without a display,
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
