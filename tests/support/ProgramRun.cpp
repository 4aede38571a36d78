/*
 * Starts programs with fork and execve, never through a shell, and writes their output to files in
 * a temporary folder. The constructor builds every string and pointer array the child needs before
 * it forks. The child only redirects, sets its mask, folder and user, and execs, while the parent
 * records the pid or the reason it could not start. Reap, WaitForExit, Stop and Finish share the
 * ended flag, status, signal and peak memory that the first successful wait4 fills in.
 */
#include "support/ProgramRun.h"
#include "support/ProjectPaths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vantorel::test {
namespace {

// The variable's name: what comes before "=", or all of a bare name.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// Applies the changes in order to a copy of this process's environment. Each change drops every
// entry with its name, and a change holding "=" is then appended. So "DISPLAY" only removes the
// variable, and "A=1" followed by "A=2" leaves just "A=2".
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

// The pointers point into the strings' own buffers, and the list ends with the null that execve
// needs, so the strings must outlive it unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The file a command names: a path as it is, a bare name looked up on this
// process's PATH, as a shell would.
std::string ProgramFile(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        // An empty PATH element means the current folder. In "/bin::/usr/bin" that is the middle
        // element, and a trailing colon, as in "/bin:", gives a last pass with start equal to the
        // size, which also tries ".".
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    // When nothing is found, the bare name goes to execve, which fails, and the child reports that
    // it cannot run.
    return name;
}

int OpenForChild(const char* path, int flags) {
    // O_CLOEXEC keeps these descriptors out of the program itself. The copies that dup2 makes on
    // 0, 1 and 2 do not carry that flag, and the mode applies only when the file is created.
    return ::open(path, flags | O_CLOEXEC, 0600);
}

} // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& command, const ProgramSetup& setup) {
    if (command.empty()) {
        m_startFailure = "no program to run";
        return;
    }
    // The output goes to files, so a program that writes much never waits on a
    // pipe nobody reads.
    const int input = OpenForChild("/dev/null", O_RDONLY);
    const int output = OpenForChild((m_outputs / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    const int errors = OpenForChild((m_outputs / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    // Everything the child needs is made here: between fork and exec it may
    // only make calls that are safe in a copy of a process with threads.
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = ChangedEnvironment(setup.environmentChanges);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const std::string file = ProgramFile(command[0]);
    const std::string cannotRun = "cannot run " + command[0] + "\n";
    const std::string folder = setup.workingDirectory.string();
    if (input >= 0 && output >= 0 && errors >= 0) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input, STDIN_FILENO);
            ::dup2(output, STDOUT_FILENO);
            ::dup2(errors, STDERR_FILENO);
            if (setup.umask) {
                ::umask(*setup.umask);
            }
            // The group is set before the user, because once the user id has been dropped setgid
            // would no longer be allowed.
            const bool ready = (folder.empty() || ::chdir(folder.c_str()) == 0) &&
                               (!setup.userId || (::setgid(*setup.userId) == 0 && ::setuid(*setup.userId) == 0));
            if (ready) {
                ::execve(file.c_str(), argv.data(), envp.data());
            }
            // This reaches the stderr file, so Errors() shows it. Exiting with _exit and 127, the
            // shell's status for a command it cannot run, skips the exit handlers copied from the
            // parent.
            const ssize_t ignored = ::write(STDERR_FILENO, cannotRun.data(), cannotRun.size());
            static_cast<void>(ignored);
            ::_exit(127);
        }
        if (m_pid < 0) {
            m_startFailure = std::string("cannot start a process: ") + std::strerror(errno);
        }
    } else {
        m_startFailure = std::string("cannot open the program's input or output: ") + std::strerror(errno);
    }
    for (const int fd : {input, output, errors}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

RunningProgram::~RunningProgram() {
    if (Running()) {
        ::kill(m_pid, SIGKILL);
        Reap(true);
    }
}

std::string RunningProgram::Output() const {
    return ReadFileBytes(m_outputs / "stdout");
}

std::string RunningProgram::Errors() const {
    return m_startFailure.empty() ? ReadFileBytes(m_outputs / "stderr") : m_startFailure;
}

bool RunningProgram::Reap(bool wait) {
    if (!Running()) {
        return m_ended;
    }
    int raw = 0;
    rusage usage{};
    pid_t reaped = 0;
    do {
        reaped = ::wait4(m_pid, &raw, wait ? 0 : WNOHANG, &usage);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != m_pid) {
        return false;
    }
    m_ended = true;
    // A child ended by a signal keeps status -1 and has its signal recorded instead. On Linux,
    // ru_maxrss is given in kilobytes.
    m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    m_signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    m_peakKilobytes = usage.ru_maxrss;
    return true;
}

int RunningProgram::WaitForExit(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // A child's end comes with no signal that a test can wait on without
    // taking SIGCHLD from the rest of the process, so it is polled.
    while (Running() && !Reap(false) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_ended ? m_status : -1;
}

int RunningProgram::Stop() {
    if (Running()) {
        ::kill(m_pid, SIGTERM);
    }
    // A program that ignores SIGTERM for the whole default wait gives -1 here and is killed when
    // the object goes.
    return WaitForExit();
}

ProgramRun RunningProgram::Finish() {
    Reap(true);
    ProgramRun run;
    run.status = m_status;
    // A program that never started has no output, and Errors() then gives the reason it could not
    // start.
    run.out = Started() ? Output() : "";
    run.err = Errors();
    run.peakKilobytes = m_peakKilobytes;
    if (m_signal != 0) {
        run.err += "\n(ended by signal " + std::to_string(m_signal) + ")";
    }
    return run;
}

ProgramRun RunProgram(const std::vector<std::string>& command, const ProgramSetup& setup) {
    return RunningProgram(command, setup).Finish();
}

std::filesystem::path VantorelProgram() {
    return std::filesystem::path(ProjectBinaryDir()) / "src" / "vantorel";
}

ProgramRun RunVantorel(const std::filesystem::path& dataFolder, const std::vector<std::string>& arguments,
                       ProgramSetup setup) {
    std::vector<std::string> command = {VantorelProgram().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {
        "DISPLAY",
        "WAYLAND_DISPLAY",
        "DBUS_SESSION_BUS_ADDRESS",
        "VANTOREL_DATA_DIR=" + dataFolder.string(),
        "NO_AT_BRIDGE=1",
        "LSAN_OPTIONS=suppressions=" + ProjectSourceDir() + "/tests/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0",
    };
    // The caller's changes go after the fixed ones, and ChangedEnvironment applies them in order,
    // so the caller's changes win.
    environment.insert(environment.end(), setup.environmentChanges.begin(), setup.environmentChanges.end());
    setup.environmentChanges = std::move(environment);
    return RunProgram(command, setup);
}

} // namespace vantorel::test
