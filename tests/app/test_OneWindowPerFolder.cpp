// One window per data folder, with the real program in two processes: a second
// start on the same folder hands over to the first one, or says why it cannot;
// another folder runs beside it; the command-line commands run beside a window
// and never write its state file.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo-site/DemoSite.h"
#include "history/HistoryStore.h"
#include "profiles/StateFile.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);

// A process of the real program, with its output in files.
using Program = test::RunningProgram;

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

// The windows on the test's display, as another process shows them: this
// process reads them from the X server (there is no window manager, so each
// toplevel is a child of the root window).
class Screen {
public:
    Screen() : m_x(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

    // The titles of the windows the process shows (GTK names its process on each).
    std::vector<std::string> TitlesOf(pid_t pid) const {
        const IgnoredErrors ignored;
        std::vector<std::string> titles;
        for (::Window window : Toplevels()) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_x, window, &attributes) != 0 && attributes.map_state == IsViewable &&
                PidOf(window) == pid) {
                titles.push_back(Title(window));
            }
        }
        return titles;
    }
    // The process whose window has the keyboard focus; 0 when none has.
    pid_t FocusedPid() const {
        const IgnoredErrors ignored;
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_x, &focus, &revert);
        ::Window root = DefaultRootWindow(m_x);
        // Up to the toplevel: the focus may be on a window inside it.
        while (focus != 0 && focus != PointerRoot && focus != root) {
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            ::Window rootOut = 0;
            if (XQueryTree(m_x, focus, &rootOut, &parent, &children, &count) == 0) {
                return 0;
            }
            if (children != nullptr) {
                XFree(children);
            }
            if (parent == root) {
                return PidOf(focus);
            }
            focus = parent;
        }
        return 0;
    }
    // Takes the keyboard focus from every window, as a click on the desktop does.
    void Unfocus() const {
        XSetInputFocus(m_x, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(m_x, False);
    }

private:
    // Another process's window may close while it is being read: the X error
    // that follows (BadWindow) is expected, and GDK would otherwise end the test.
    class IgnoredErrors {
    public:
        IgnoredErrors() { gdk_x11_display_error_trap_push(gdk_display_get_default()); }
        ~IgnoredErrors() { gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default()); }
        IgnoredErrors(const IgnoredErrors&) = delete;
        IgnoredErrors& operator=(const IgnoredErrors&) = delete;
    };

    std::vector<::Window> Toplevels() const {
        ::Window rootOut = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        std::vector<::Window> windows;
        if (XQueryTree(m_x, DefaultRootWindow(m_x), &rootOut, &parent, &children, &count) != 0 && children) {
            windows.assign(children, children + count);
            XFree(children);
        }
        return windows;
    }
    std::string Property(::Window window, const char* name, Atom type) const {
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(m_x, window, XInternAtom(m_x, name, False), 0, 1024, False, type, &actualType,
                               &format, &items, &after, &data) == Success &&
            data != nullptr) {
            if (format == 8) {
                value.assign(reinterpret_cast<const char*>(data), items);
            } else if (format == 32 && items > 0) {
                value = std::to_string(*reinterpret_cast<const unsigned long*>(data));
            }
            XFree(data);
        }
        return value;
    }
    pid_t PidOf(::Window window) const {
        const std::string pid = Property(window, "_NET_WM_PID", XA_CARDINAL);
        return pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
    }
    std::string Title(::Window window) const {
        return Property(window, "_NET_WM_NAME", XInternAtom(m_x, "UTF8_STRING", False));
    }

    Display* m_x;
};

// A session bus of the test's own, so that the two starts share one as they
// would on a desktop, whatever the machine the test runs on has.
class PrivateBus {
public:
    explicit PrivateBus(const fs::path& work) {
        // The daemon forks: the run ends once it has said where it listens.
        const test::ProgramRun run = test::RunProgram({"dbus-daemon", "--session", "--fork", "--print-address=1",
                                                       "--print-pid=1"});
        test::WriteFileBytes(work / "dbus.err", run.err);
        if (run.status != 0) {
            return;
        }
        std::istringstream lines(run.out);
        std::string pid;
        std::getline(lines, m_address);
        std::getline(lines, pid);
        m_pid = std::atoi(pid.c_str());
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

    // folder may be relative to workingDirectory (empty: this process's).
    std::unique_ptr<Program> Start(const fs::path& folder, const std::optional<std::string>& bus,
                                   const std::vector<std::string>& args = {}, const fs::path& workingDirectory = {}) {
        test::ProgramSetup setup;
        setup.workingDirectory = workingDirectory;
        setup.environmentChanges = {
            "VANTOREL_DATA_DIR=" + folder.string(),
            "VANTOREL_START_PAGE=" + m_site.Url("/"),
            bus ? "DBUS_SESSION_BUS_ADDRESS=" + *bus : "DBUS_SESSION_BUS_ADDRESS",
            "HOME=" + (m_work / "home").string(),
            "XDG_CACHE_HOME=" + (m_work / "home" / "cache").string(),
            "XDG_CONFIG_HOME=" + (m_work / "home" / "config").string(),
            "XDG_RUNTIME_DIR=" + (m_work / "home").string(),
            "GSETTINGS_BACKEND=memory",
            "NO_AT_BRIDGE=1",
            "ASAN_OPTIONS=detect_leaks=0",
        };
        std::vector<std::string> command{test::VantorelProgram().string()};
        command.insert(command.end(), args.begin(), args.end());
        auto program = std::make_unique<Program>(command, setup);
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

// Polls the display until check() holds or the patience runs out.
bool ScreenShows(const std::function<bool()>& check) {
    const auto deadline = Clock::now() + kPatience;
    while (!check()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        // The X server's state changes without an event to this process.
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// On one desktop the second start brings the first window to the front and
// ends at once with status 0, opening nothing; the folder named through a
// symbolic link or a relative path is the same folder.
TEST_F(OneWindowPerFolder, ASecondStartOnTheSameBusHandsOverToTheRunningWindow) {
    PrivateBus bus(m_work.Path());
    if (bus.Address().empty()) {
        GTEST_SKIP() << "no dbus-daemon to run a session bus: " << ReadFileBytes(m_work / "dbus.err");
    }
    auto first = Start(m_data.Path(), bus.Address());
    ASSERT_TRUE(WaitForWindow(*first, m_data.Path())) << first->Errors();
    const Screen screen;
    ASSERT_TRUE(ScreenShows([&] { return !screen.TitlesOf(first->Pid()).empty(); }));

    const fs::path link = m_work / "link-to-data";
    fs::create_symlink(m_data.Path(), link);
    const struct {
        const char* name;
        fs::path folder;
        fs::path workingDirectory;
    } namings[] = {
        {"the folder's own path", m_data.Path(), {}},
        {"a symbolic link to it", link, {}},
        {"a path relative to the working folder", m_data.Path().filename(), m_data.Path().parent_path()},
    };
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming.name);
        screen.Unfocus();
        ASSERT_NE(screen.FocusedPid(), first->Pid());
        auto second = Start(naming.folder, bus.Address(), {}, naming.workingDirectory);
        EXPECT_EQ(second->WaitForExit(), 0) << second->Errors();
        EXPECT_EQ(second->Errors(), "");
        EXPECT_TRUE(first->Running());
        // The first window comes to the front with the keyboard focus.
        EXPECT_TRUE(ScreenShows([&] { return screen.FocusedPid() == first->Pid(); }))
            << "focus with process " << screen.FocusedPid();
        EXPECT_EQ(screen.TitlesOf(second->Pid()), std::vector<std::string>{});
    }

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
        auto first = Start(m_data.Path(), c.firstBus);
        ASSERT_TRUE(WaitForWindow(*first, m_data.Path())) << first->Errors();

        auto second = Start(m_data.Path(), c.secondBus);
        const std::string said =
            "vantorel: Vantorel is already running with the data folder " + m_data.Path().string() + ".\n";
        const auto deadline = Clock::now() + kPatience;
        while (second->Errors().find(said) == std::string::npos && second->Running() && Clock::now() < deadline) {
            second->WaitForExit(std::chrono::seconds(0));
            std::this_thread::sleep_for(kPoll);
        }
        EXPECT_EQ(second->Errors(), said);
        // The same words are in a message box, the program's only window;
        // closing it ends the start.
        const Screen screen;
        EXPECT_TRUE(ScreenShows([&] { return screen.TitlesOf(second->Pid()) == std::vector<std::string>{"vantorel"}; }))
            << testing::PrintToString(screen.TitlesOf(second->Pid()));
        EXPECT_TRUE(second->Running());
        EXPECT_EQ(second->Stop(), 1) << second->Errors();
        EXPECT_TRUE(first->Running());
        EXPECT_EQ(first->Stop(), 0) << first->Errors();
    }
}

// The demo's data folder and the user's own run side by side.
TEST_F(OneWindowPerFolder, AnotherDataFolderRunsBesideIt) {
    PrivateBus bus(m_work.Path());
    const std::optional<std::string> address = bus.Address().empty() ? kNoBusAddress : bus.Address();
    auto first = Start(m_data.Path(), address);
    ASSERT_TRUE(WaitForWindow(*first, m_data.Path())) << first->Errors();
    auto second = Start(m_otherData.Path(), address);
    ASSERT_TRUE(WaitForWindow(*second, m_otherData.Path())) << second->Errors();
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(second->Stop(), 0) << second->Errors();
    EXPECT_EQ(first->Stop(), 0) << first->Errors();
}

// The command-line commands run beside a window on the same folder. The
// listing check records what it found in the history and leaves the state
// file, which belongs to the window, as it was; the import of directories is
// refused.
TEST_F(OneWindowPerFolder, CommandsRunBesideTheWindowAndNeverWriteItsStateFile) {
    auto window = Start(m_data.Path(), kNoBusAddress);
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
        auto run = Start(m_data.Path(), kNoBusAddress, command.args);
        EXPECT_EQ(run->WaitForExit(), command.status) << run->Errors();
    }
    // The import of a list of directories writes mydirdata.xml, which the
    // window writes too: beside it, it is refused before anything is fetched
    // or written, as the import of profiles is.
    const fs::path list = m_work / "directories.txt";
    test::WriteFileBytes(list, m_site.Url("/twoforms/submit.html") + "\n");
    auto import = Start(m_data.Path(), kNoBusAddress, {"--import-directories", list.string()});
    EXPECT_EQ(import->WaitForExit(), 2) << import->Errors();
    EXPECT_EQ(import->Errors(), "vantorel: Vantorel is already running with the data folder " +
                                    m_data.Path().string() +
                                    ". Close its window, then import the directories again: nothing was imported.\n");
    EXPECT_FALSE(fs::exists(m_data / "mydirdata.xml"));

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
