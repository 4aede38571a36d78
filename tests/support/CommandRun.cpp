/*
 * Runs the built program headless through the shell, with DISPLAY and WAYLAND_DISPLAY unset, leak
 * detection off and the data folder passed in VANTOREL_DATA_DIR. Its output is caught in two files
 * of workFolder and returned with the exit status.
 */
#include "support/CommandRun.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/TempDir.h"

namespace vantorel::test {

CommandRun RunVantorel(const std::filesystem::path& dataFolder, const std::filesystem::path& workFolder,
                       const std::string& args, const std::string& environment) {
    const std::filesystem::path out = workFolder / "stdout";
    const std::filesystem::path err = workFolder / "stderr";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + environment +
                                " VANTOREL_DATA_DIR='" + dataFolder.string() + "' '" VANTOREL_BINARY_DIR
                                "/src/vantorel' " +
                                args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // A program ended by a signal gives the status -1.
    return CommandRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

} // namespace vantorel::test
