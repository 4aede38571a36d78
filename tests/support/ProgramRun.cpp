#include "support/ProgramRun.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/TempDir.h"

namespace vantorel::test {

ProgramRun RunVantorel(const std::filesystem::path& dataFolder, const std::filesystem::path& work,
                       const std::string& args, const std::string& environment, const std::string& before) {
    const std::filesystem::path out = work / "stdout";
    const std::filesystem::path err = work / "stderr";
    const std::string command =
        (before.empty() ? "" : before + " && ") + "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " +
        environment + (environment.empty() ? "" : " ") + "VANTOREL_DATA_DIR='" + dataFolder.string() +
        "' '" VANTOREL_BINARY_DIR "/src/vantorel' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return ProgramRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

} // namespace vantorel::test
