#include "support/ProgramRun.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vantorel::test {
namespace {

// The variable's name: what comes before "=", or all of a bare name.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    for (const std::string& change : changes) {
        const std::string name = NameOf(change);
        std::vector<std::string> kept;
        for (std::string& entry : environment) {
            if (NameOf(entry) != name) {
                kept.push_back(std::move(entry));
            }
        }
        environment = std::move(kept);
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& command, const std::vector<std::string>& environmentChanges) {
    ProgramRun run;
    if (command.empty()) {
        run.err = "no program to run";
        return run;
    }
    // The output goes to files, so a program that writes much never waits on a
    // pipe nobody reads.
    const TempDir outputs;
    const std::filesystem::path out = outputs / "stdout";
    const std::filesystem::path err = outputs / "stderr";
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = ChangedEnvironment(environmentChanges);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "cannot run " + command[0] + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            run.err = std::string("cannot wait for the program: ") + std::strerror(errno);
            return run;
        }
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(out);
    run.err = ReadFileBytes(err);
    if (WIFSIGNALED(status)) {
        run.err += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    return run;
}

std::filesystem::path VantorelProgram() {
    return std::filesystem::path(VANTOREL_BINARY_DIR) / "src" / "vantorel";
}

ProgramRun RunVantorel(const std::filesystem::path& dataFolder, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environmentChanges) {
    std::vector<std::string> command = {VantorelProgram().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {
        "DISPLAY",
        "WAYLAND_DISPLAY",
        "DBUS_SESSION_BUS_ADDRESS",
        "VANTOREL_DATA_DIR=" + dataFolder.string(),
        "NO_AT_BRIDGE=1",
        "LSAN_OPTIONS=suppressions=" VANTOREL_SOURCE_DIR "/tests/lsan.supp:fast_unwind_on_malloc=0:"
        "print_suppressions=0",
    };
    environment.insert(environment.end(), environmentChanges.begin(), environmentChanges.end());
    return RunProgram(command, environment);
}

} // namespace vantorel::test
