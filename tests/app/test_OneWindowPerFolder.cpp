// One window per data folder, with the real program in two processes: a second
// start on the same folder hands over to the first one, or says why it cannot;
// another folder runs beside it; the command-line commands run beside a window
// and never write its state file.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo-site/DemoSite.h"
#include "history/HistoryStore.h"
#include "profiles/StateFile.h"
#include "support/TempDir.h"

extern char** environ;

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);

const std::string kProgram = VANTOREL_BINARY_DIR "/src/vantorel";

// A process of the real program, with its output in files.
class Program {
public:
    // env holds the variables to set, and those to take away (no value).
    Program(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
            const fs::path& out, const fs::path& err)
        : m_err(err) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (env.count(text.substr(0, text.find('='))) == 0) {
                environment.push_back(text);
            }
        }
        for (const auto& [name, value] : env) {
            if (value) {
                environment.push_back(name + "=" + *value);
            }
        }
        std::vector<char*> envp;
        for (std::string& text : environment) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> argvText{kProgram};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& text : argvText) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Program() {
        if (Running()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Started() const { return m_pid > 0; }
    bool Running() const { return m_pid > 0 && !m_status; }
    std::string Errors() const { return ReadFileBytes(m_err); }

    // The exit status, once the process has ended within the time given; -1
    // when it did not end or ended by a signal.
    int WaitForExit(std::chrono::seconds patience = kPatience) {
        const auto deadline = Clock::now() + patience;
        while (!m_status && Clock::now() < deadline) {
            int raw = 0;
            if (::waitpid(m_pid, &raw, WNOHANG) == m_pid) {
                m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                break;
            }
            std::this_thread::sleep_for(kPoll);
        }
        return m_status.value_or(-1);
    }

    // Closes the window as a logout does: the program writes its state and ends.
    int Stop() {
        if (Running()) {
            ::kill(m_pid, SIGTERM);
        }
        return WaitForExit();
    }

private:
    pid_t m_pid = -1;
    fs::path m_err;
    std::optional<int> m_status;
};

// Whether some process holds the folder's lock: it does while a window is
// open on the folder.
bool FolderLocked(const fs::path& folder) {
    const int fd = ::open((folder / "vantorel.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// A session bus of the test's own, so that the two starts share one as they
// would on a desktop, whatever the machine the test runs on has.
class PrivateBus {
public:
    explicit PrivateBus(const fs::path& work) {
        const std::string command = "dbus-daemon --session --fork --print-address=1 --print-pid=1 2>'" +
                                    (work / "dbus.err").string() + "'";
        FILE* output = ::popen(command.c_str(), "r");
        if (output == nullptr) {
            return;
        }
        char line[1024];
        if (std::fgets(line, sizeof line, output) != nullptr) {
            m_address = line;
            m_address.erase(m_address.find_last_not_of('\n') + 1);
        }
        if (std::fgets(line, sizeof line, output) != nullptr) {
            m_pid = std::atoi(line);
        }
        ::pclose(output);
    }
    ~PrivateBus() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
        }
    }
    // Empty when no bus could be started (no dbus-daemon on this machine).
    const std::string& Address() const { return m_address; }

private:
    std::string m_address;
    pid_t m_pid = -1;
};

// An address at which there is no bus: GLib then runs the program without one.
std::string NoBus(const fs::path& work) {
    return "unix:path=" + (work / "no-bus-here").string();
}

// No bus address at all (and no bus in the runtime folder): the program then
// starts no bus of its own.
const std::optional<std::string> kNoBusAddress;

class OneWindowPerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_site.Start();
        for (const fs::path& folder : {m_data.Path(), m_otherData.Path()}) {
            m_site.WriteDirdata(folder / "dirdata.xml");
            CProfileList profiles;
            CProfile acme;
            acme.m_strName = "Acme";
            acme.m_strUrl = "http://www.acme-demo.test/";
            acme.m_strCategory = "Arts";
            acme.m_sentDirectories = {demo::kPlainDirectory};
            profiles.AddProfile(acme);
            std::string error;
            ASSERT_TRUE(WriteStateFile(folder / "sv.dat", "Acme", profiles, error)) << error;
        }
        fs::create_directories(m_work / "home");
    }

    std::unique_ptr<Program> Start(const std::string& name, const fs::path& folder,
                                   const std::optional<std::string>& bus, const std::vector<std::string>& args = {}) {
        std::map<std::string, std::optional<std::string>> env{
            {"VANTOREL_DATA_DIR", folder.string()},
            {"VANTOREL_START_PAGE", m_site.Url("/")},
            {"DBUS_SESSION_BUS_ADDRESS", bus},
            {"HOME", (m_work / "home").string()},
            {"XDG_CACHE_HOME", (m_work / "home" / "cache").string()},
            {"XDG_CONFIG_HOME", (m_work / "home" / "config").string()},
            {"XDG_RUNTIME_DIR", (m_work / "home").string()},
            {"GSETTINGS_BACKEND", "memory"},
            {"NO_AT_BRIDGE", "1"},
            {"ASAN_OPTIONS", "detect_leaks=0"},
        };
        auto program = std::make_unique<Program>(args, env, m_work / (name + ".out"), m_work / (name + ".err"));
        EXPECT_TRUE(program->Started());
        return program;
    }

    // Waits until a window holds the folder, or its process has ended.
    static bool WaitForWindow(Program& program, const fs::path& folder) {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            if (FolderLocked(folder)) {
                return true;
            }
            if (program.WaitForExit(std::chrono::seconds(0)) != -1) {
                return false;
            }
            std::this_thread::sleep_for(kPoll);
        }
        return false;
    }

    demo::DemoSite m_site;
    TempDir m_data;
    TempDir m_otherData;
    TempDir m_work;
};

// On one desktop the second start brings the first window to the front and
// ends at once with status 0, opening nothing.
TEST_F(OneWindowPerFolder, ASecondStartOnTheSameBusHandsOverToTheRunningWindow) {
    PrivateBus bus(m_work.Path());
    if (bus.Address().empty()) {
        GTEST_SKIP() << "no dbus-daemon to run a session bus: " << ReadFileBytes(m_work / "dbus.err");
    }
    auto first = Start("first", m_data.Path(), bus.Address());
    ASSERT_TRUE(WaitForWindow(*first, m_data.Path())) << first->Errors();

    auto second = Start("second", m_data.Path(), bus.Address());
    EXPECT_EQ(second->WaitForExit(), 0) << second->Errors();
    EXPECT_EQ(second->Errors(), "");
    EXPECT_TRUE(first->Running());

    EXPECT_EQ(first->Stop(), 0) << first->Errors();
    EXPECT_FALSE(FolderLocked(m_data.Path())) << "the lock goes with the window";
}

// A window the second start cannot reach (no session bus at all, or another
// desktop session's bus) keeps the folder: the second start says so and ends
// with status 1, never opening a window of its own.
TEST_F(OneWindowPerFolder, AWindowOutOfReachIsReportedAndTheSecondStartEndsWithOne) {
    PrivateBus firstBus(m_work.Path());
    const struct {
        const char* name;
        std::optional<std::string> firstBus;
        std::optional<std::string> secondBus;
    } cases[] = {
        {"no session bus in the environment", kNoBusAddress, kNoBusAddress},
        {"a session bus that does not answer", NoBus(m_work.Path()), NoBus(m_work.Path())},
        {"another session's bus", firstBus.Address(), NoBus(m_work.Path())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firstBus && c.firstBus->empty()) {
            continue; // no dbus-daemon here; the first case has covered the lock
        }
        auto first = Start("first", m_data.Path(), c.firstBus);
        ASSERT_TRUE(WaitForWindow(*first, m_data.Path())) << first->Errors();

        auto second = Start("second", m_data.Path(), c.secondBus);
        const std::string said =
            "vantorel: Vantorel is already running with the data folder " + m_data.Path().string() + ".\n";
        const auto deadline = Clock::now() + kPatience;
        while (second->Errors().find(said) == std::string::npos && second->Running() && Clock::now() < deadline) {
            second->WaitForExit(std::chrono::seconds(0));
            std::this_thread::sleep_for(kPoll);
        }
        EXPECT_EQ(second->Errors(), said);
        // The same words are in a message box; closing it ends the start.
        EXPECT_EQ(second->Stop(), 1) << second->Errors();
        EXPECT_TRUE(first->Running());
        EXPECT_EQ(first->Stop(), 0) << first->Errors();
    }
}

// The demo's data folder and the user's own run side by side.
TEST_F(OneWindowPerFolder, AnotherDataFolderRunsBesideIt) {
    PrivateBus bus(m_work.Path());
    const std::optional<std::string> address = bus.Address().empty() ? kNoBusAddress : bus.Address();
    auto first = Start("first", m_data.Path(), address);
    ASSERT_TRUE(WaitForWindow(*first, m_data.Path())) << first->Errors();
    auto second = Start("second", m_otherData.Path(), address);
    ASSERT_TRUE(WaitForWindow(*second, m_otherData.Path())) << second->Errors();
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(second->Stop(), 0) << second->Errors();
    EXPECT_EQ(first->Stop(), 0) << first->Errors();
}

// The command-line commands run beside a window on the same folder. The
// listing check records what it found in the history and leaves the state
// file, which belongs to the window, as it was.
TEST_F(OneWindowPerFolder, CommandsRunBesideTheWindowAndNeverWriteItsStateFile) {
    auto window = Start("window", m_data.Path(), kNoBusAddress);
    ASSERT_TRUE(WaitForWindow(*window, m_data.Path())) << window->Errors();

    httplib::Client client("127.0.0.1", m_site.Port());
    const auto answer =
        client.Post("/answer/ok", httplib::Params{{"url", "http://acme-demo.test/"}, {"title", "Acme Tools"}});
    ASSERT_TRUE(answer);
    const std::string stateBefore = ReadFileBytes(m_data / "sv.dat");
    struct stat before {};
    ASSERT_EQ(::stat((m_data / "sv.dat").c_str(), &before), 0);

    const struct {
        std::vector<std::string> args;
        int status;
    } commands[] = {
        {{"--check-listings", "--profile", "Acme"}, 0},
        {{"--check-database"}, 0},
        {{"--export-history", "-"}, 0},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.args.front());
        auto run = Start("command", m_data.Path(), kNoBusAddress, command.args);
        EXPECT_EQ(run->WaitForExit(), command.status) << run->Errors();
    }
    HistoryStore store;
    std::string error;
    std::vector<AttemptRecord> records;
    ASSERT_TRUE(store.OpenForReading(m_data / "history.sqlite", error)) << error;
    ASSERT_TRUE(store.ReadAll(records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].outcome, AttemptOutcome::Live);

    struct stat after {};
    ASSERT_EQ(::stat((m_data / "sv.dat").c_str(), &after), 0);
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), stateBefore);
    EXPECT_EQ(after.st_ino, before.st_ino) << "sv.dat was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(window->Running());
    EXPECT_EQ(window->Stop(), 0) << window->Errors();
}

} // namespace
} // namespace vantorel
