#pragma once

#include "support/TempDir.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::test {

// The one way the tests and benchmarks start another program: never through a
// shell, each argument passed as it is.

// What a program run to its end left: its exit status (-1 when a signal ended
// it or it could not be started), everything it wrote, and the most memory it
// held at once.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    long peakKilobytes = 0;
};

// How a program starts. It reads nothing (standard input is /dev/null) and
// inherits this process's environment, changed by environmentChanges:
// "NAME=value" sets a variable, a bare "NAME" removes it.
struct ProgramSetup {
    ProgramSetup(std::vector<std::string> environment = {}, std::filesystem::path folder = {},
                 std::optional<mode_t> mask = std::nullopt)
        : environmentChanges(std::move(environment)), workingDirectory(std::move(folder)), umask(mask) {}

    std::vector<std::string> environmentChanges;
    // The folder it runs in; empty: this process's.
    std::filesystem::path workingDirectory;
    // The file mode mask it starts with; none: this process's.
    std::optional<mode_t> umask;
    // Runs it as this user and group id (only root may); none: as this process.
    std::optional<uid_t> userId;
};

// A program started in a process of its own, its output in files that may be
// read while it runs. command[0] is its path, or a name looked up on PATH.
// A program still running when the object goes is killed.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& command, const ProgramSetup& setup = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Running() const { return m_pid > 0 && !m_ended; }
    pid_t Pid() const { return m_pid; }
    // What it has written so far; while it could not start, why.
    std::string Output() const;
    std::string Errors() const;

    // Waits up to `patience` for the program to end: its exit status, or -1
    // when it did not end in time, ended by a signal or never started.
    int WaitForExit(std::chrono::milliseconds patience = std::chrono::seconds(60));
    // Asks the program to end as a logout does (SIGTERM) and waits for it.
    int Stop();
    // Waits for the program's end, however long it takes, and gives back all it left.
    ProgramRun Finish();

private:
    bool Reap(bool wait);

    TempDir m_outputs;
    pid_t m_pid = -1;
    std::string m_startFailure;
    bool m_ended = false;
    int m_status = -1;
    int m_signal = 0;
    long m_peakKilobytes = 0;
};

// Runs a program to its end (see RunningProgram).
ProgramRun RunProgram(const std::vector<std::string>& command, const ProgramSetup& setup = {});

// The program this build made (build/src/vantorel).
std::filesystem::path VantorelProgram();

// Runs the built program with these arguments as a user runs it from a
// terminal without a display: DISPLAY and WAYLAND_DISPLAY removed, the data
// folder given by VANTOREL_DATA_DIR. It reaches no session bus (none is named
// and, without a display, none can be started) and GTK's accessibility bridge
// is off, so the result never depends on whether the machine has one. In a
// sanitizer build the program reports leaks with the suppressions the test
// programs carry, so only third-party leaks are left out. The setup's
// environment changes come last and may override any of this (a test of the
// program on a session bus names its own).
ProgramRun RunVantorel(const std::filesystem::path& dataFolder, const std::vector<std::string>& arguments,
                       ProgramSetup setup = {});

} // namespace vantorel::test
