/*
 * Tests how the data folder is chosen, prepared and guarded. ResolveDataFolder turns a
 * DataFolderInputs record into a path by precedence: an override first, then the executable's
 * folder when it holds dirdata.xml and can be written, then an absolute XDG_DATA_HOME, then HOME,
 * then the account's home folder, else an empty path. PrepareDataFolder makes the folder and the
 * program's files in it private and seeds it from the first shipped database that exists.
 * RefuseExportTarget and IsDataFolderOwnFile tell whether a path is one of the folder's files. Two
 * tests run the built program as a user with no account to check its messages and exit statuses.
 */
#include "platform/DataFolder.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The override is taken as given, even though the executable folder holds a database.
TEST(DataFolder, OverrideWins) {
    TempDir exeDir;
    test::WriteFileBytes(exeDir / "dirdata.xml", "<r/>");
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.overrideDir = "/somewhere/else";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/somewhere/else"));
}

TEST(DataFolder, ExecutableFolderWhenItHoldsTheDatabaseAndIsWritable) {
    TempDir exeDir;
    test::WriteFileBytes(exeDir / "dirdata.xml", "<r/>");
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.home = "/home/user";
    EXPECT_EQ(ResolveDataFolder(inputs), exeDir.Path());
}

// Without dirdata.xml the executable folder is passed over; the user folder is
// XDG_DATA_HOME/vantorel when that is absolute, else HOME/.local/share/vantorel.
TEST(DataFolder, UserFolderWhenExecutableFolderHasNoDatabase) {
    TempDir exeDir;
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.home = "/home/user";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/user/.local/share/vantorel"));
    inputs.xdgDataHome = "/data";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/data/vantorel"));
    // A relative XDG_DATA_HOME is ignored, so the HOME form comes back.
    inputs.xdgDataHome = "relative/ignored";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/user/.local/share/vantorel"));
}

TEST(DataFolder, WithoutHomeTheAccountsHomeFolderOrNone) {
    TempDir exeDir;
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    // The account's home folder is used only while HOME is absent; the next step shows HOME
    // winning once it is set.
    inputs.accountHome = "/home/account";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/account/.local/share/vantorel"));
    inputs.home = "/home/user";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/user/.local/share/vantorel"));
    // No home folder at all: no data folder, never one in a shared place.
    inputs.home.reset();
    inputs.accountHome.reset();
    // An empty path is the result that means no data folder.
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path());
    // XDG_DATA_HOME needs no home folder at all.
    inputs.xdgDataHome = "/data";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/data/vantorel"));
}

TEST(DataFolder, HomeUnsetTakesTheHomeFolderFromThePasswordDatabase) {
    // The value is copied into restore before unsetenv, since the pointer getenv returned may no
    // longer be valid once the variable is removed.
    const char* savedHome = std::getenv("HOME");
    const std::string restore = savedHome != nullptr ? savedHome : "";
    ::unsetenv("HOME");
    const DataFolderInputs inputs = CurrentDataFolderInputs();
    // HOME is put back before any assertion runs, so a failing check cannot leave it unset for
    // later tests; if it was unset at the start it stays unset.
    if (savedHome != nullptr) {
        ::setenv("HOME", restore.c_str(), 1);
    }
    // The expected home comes from the password database entry of the real user id.
    const struct passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_FALSE(inputs.home.has_value());
    EXPECT_EQ(inputs.accountHome, std::optional<std::string>(account->pw_dir));
}

// The program run as a user id with no account entry and no HOME: no data
// folder can be found. Only root can run a program as another user.
constexpr uid_t kNobodyKnown = 61234;

// Both program tests share this setup: the variables named in environmentChanges and a user id
// that each test first checks has no account entry.
test::ProgramSetup WithoutAnyHomeFolder() {
    test::ProgramSetup setup;
    setup.environmentChanges = {"HOME", "VANTOREL_DATA_DIR", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY"};
    setup.userId = kNobodyKnown;
    return setup;
}

// The program itself, for a user with neither HOME nor an account entry.
TEST(DataFolder, ProgramStopsWithAClearMessageWithoutAnyHomeFolder) {
    // Only an effective user id of 0 can run the program as kNobodyKnown, so any other user skips
    // the test rather than failing it.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the program as a user id with no account";
    }
    // If the id had an account the program would find a home folder through it, so the test stops
    // here.
    ASSERT_EQ(::getpwuid(kNobodyKnown), nullptr) << "user id " << kNobodyKnown << " has an account here";
    const test::ProgramSetup setup = WithoutAnyHomeFolder();
    const test::ProgramRun run = test::RunProgram({test::VantorelProgram().string()}, setup);
    const std::string& said = run.err;
    // A plain start without a home folder exits with 1, while the commands in the next test exit
    // with 2.
    EXPECT_EQ(run.status, 1) << said;
    EXPECT_NE(said.find("vantorel: cannot find your home folder: HOME is not set"), std::string::npos) << said;
    // The message names the user id the program ran as.
    EXPECT_NE(said.find("user id 61234"), std::string::npos) << said;
    // The run must not have fallen back to a folder under /tmp.
    EXPECT_FALSE(fs::exists("/tmp/.local/share/vantorel/sv.dat"));
}

// Without a data folder every command that needs one stops with the same
// status, 2 (the command could not run), and says why.
TEST(DataFolder, EveryCommandWithoutADataFolderExitsWithTheSameStatus) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the program as a user id with no account";
    }
    ASSERT_EQ(::getpwuid(kNobodyKnown), nullptr) << "user id " << kNobodyKnown << " has an account here";
    const test::ProgramSetup setup = WithoutAnyHomeFolder();
    const std::vector<std::vector<std::string>> commands = {
        {"--check-database"},
        {"--check-pages"},
        {"--check-listings"},
        {"--export-history", "-"},
        {"--import-directories", "/dev/null"},
        {"--import-profiles", "/dev/null"},
        {"--export-profiles", "-"},
        {"--report", "--profile", "Acme", "--output", "/tmp/vantorel-no-report.html"},
    };
    // Each command runs in its own process; besides the status and message, nothing may reach
    // standard output, even for the exports given "-".
    for (const std::vector<std::string>& arguments : commands) {
        std::vector<std::string> command = {test::VantorelProgram().string()};
        // arguments[0] is the command's flag, used to tell which command failed.
        command.insert(command.end(), arguments.begin(), arguments.end());
        const test::ProgramRun run = test::RunProgram(command, setup);
        EXPECT_EQ(run.status, 2) << arguments[0] << ": " << run.err;
        EXPECT_NE(run.err.find("vantorel: cannot find your home folder"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << arguments[0];
    }
}

TEST(DataFolder, UserFolderWhenExecutableFolderIsReadOnly) {
    // Root passes the permission checks, so the folder would still count as writable.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into read-only folders";
    }
    TempDir exeDir;
    test::WriteFileBytes(exeDir / "dirdata.xml", "<r/>");
    // 0500 leaves the folder readable and searchable but not writable by its owner, which rules it
    // out even though it holds dirdata.xml.
    fs::permissions(exeDir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.home = "/home/user";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/user/.local/share/vantorel"));
}

TEST(DataFolder, PrepareCopiesTheShippedDatabaseOnceAndKeepsTheUsersOwn) {
    TempDir root;
    const fs::path shipped = root / "shipped.xml";
    test::WriteFileBytes(shipped, "<r><directory name='A'/></r>");
    const fs::path folder = root.Path() / "nested" / "vantorel";

    // The first candidate does not exist, so the second is copied; the nested parent folders are
    // made as well.
    ASSERT_TRUE(PrepareDataFolder(folder, {root / "missing.xml", shipped}));
    EXPECT_EQ(test::ReadFileBytes(folder / "dirdata.xml"), "<r><directory name='A'/></r>");

    // The user's database now differs from the shipped one, and preparing again must keep it.
    test::WriteFileBytes(folder / "dirdata.xml", "<r/>");
    ASSERT_TRUE(PrepareDataFolder(folder, {shipped}));
    EXPECT_EQ(test::ReadFileBytes(folder / "dirdata.xml"), "<r/>");
    // No dirdata.xml.part may stay behind after either call.
    EXPECT_FALSE(fs::exists(folder / "dirdata.xml.part"));
}

// The folder the program makes is its owner's alone (0700, and so are the
// folders above it that it had to make), and the database copied into it is
// 0600, whatever the umask lets through; a folder made before is made private
// too.
TEST(DataFolder, PrepareMakesAPrivateFolderAndAPrivateDatabase) {
    TempDir root;
    const fs::path shipped = root / "shipped.xml";
    test::WriteFileBytes(shipped, "<r/>");
    // 0644 on the source shows the copy's 0600 is not taken from it.
    ASSERT_EQ(::chmod(shipped.c_str(), 0644), 0);
    // With umask 0 nothing is masked, so 0700 and 0600 show the modes are set outright rather than
    // left by the umask; umask returns the old mask, which is restored before any assertion.
    const mode_t before = ::umask(0);
    const fs::path folder = root.Path() / "share" / "vantorel";
    const bool prepared = PrepareDataFolder(folder, {shipped});
    ::umask(before);
    ASSERT_TRUE(prepared);
    struct stat status {};
    // folder.parent_path() is root/share, which PrepareDataFolder had to make too; root itself
    // came from TempDir and is not checked.
    for (const fs::path& made : {folder, folder.parent_path()}) {
        ASSERT_EQ(::stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
    ASSERT_EQ(::stat((folder / "dirdata.xml").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    const fs::path own = root / "own";
    fs::create_directory(own);
    ASSERT_EQ(::chmod(own.c_str(), 0750), 0);
    // An existing folder at 0750 with no shipped database is still narrowed to 0700.
    ASSERT_TRUE(PrepareDataFolder(own, {}));
    ASSERT_EQ(::stat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// A data folder an older version made (0755, its files 0644) is made private
// at start-up: the folder 0700 and the program's own files 0600. A link in
// the folder is not followed, a file of another name and a subfolder are left
// as they are.
TEST(DataFolder, PrepareMakesAnOlderDataFolderAndTheProgramsOwnFilesPrivate) {
    TempDir root;
    const fs::path folder = root / "vantorel";
    fs::create_directory(folder);
    const fs::path outside = root / "elsewhere.ini";
    test::WriteFileBytes(outside, "[c]\n");
    struct Entry {
        const char* name;
        mode_t after;
    };
    // Every name but notes.txt is one of the program's files and must end at 0600; notes.txt keeps
    // 0644.
    const std::vector<Entry> files = {{"sv.dat", 0600},        {"dirdata.xml", 0600},    {"mydirdata.xml", 0600},
                                      {"families.xml", 0600},  {"settings.ini", 0600},   {"history.sqlite", 0600},
                                      {"history.sqlite-wal", 0600}, {"notes.txt", 0644}};
    for (const Entry& file : files) {
        test::WriteFileBytes(folder / file.name, "x");
        ASSERT_EQ(::chmod((folder / file.name).c_str(), 0644), 0);
    }
    fs::create_directory(folder / "evidence");
    // profiles.ini is a link to a file outside the folder; its target starts at 0644 and must stay
    // so.
    fs::create_symlink(outside, folder / "profiles.ini");
    for (const fs::path& path : {folder, folder / "evidence", outside}) {
        // The folder and the evidence subfolder start at 0755, as an older version left them.
        ASSERT_EQ(::chmod(path.c_str(), path == outside ? 0644 : 0755), 0);
    }

    ASSERT_TRUE(PrepareDataFolder(folder, {}));
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    for (const Entry& file : files) {
        // lstat reads each entry itself, never a link's target.
        ASSERT_EQ(::lstat((folder / file.name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, file.after) << file.name;
    }
    ASSERT_EQ(::stat((folder / "evidence").c_str(), &status), 0);
    // The subfolder keeps 0755.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(outside.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u); // the link's target
    ASSERT_EQ(::lstat((folder / "profiles.ini").c_str(), &status), 0);
    // The link is still a link, not replaced by a file.
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// The data folder's own files are known by what they are, not by their name.
TEST(DataFolder, AnExportTargetIsRefusedWhenItIsOneOfTheDataFoldersOwnFiles) {
    TempDir root;
    const fs::path data = root / "data";
    fs::create_directory(data);
    test::WriteFileBytes(data / "sv.dat", "state");
    fs::create_symlink(data / "sv.dat", root / "link.csv");
    fs::create_hard_link(data / "sv.dat", root / "hard.csv");
    fs::create_directory_symlink(data, root / "alias");
    struct Case {
        fs::path target;
        bool refused;
    };
    // Targets are refused by what they lead to: dot and dot-dot steps, a symbolic link and a
    // folder alias reach data files, the hard link shares sv.dat's file, and the program's names
    // are refused even before such a file exists.
    const Case cases[] = {
        {data / "sv.dat", true},
        {data / "." / "sv.dat", true},
        {root / "data" / ".." / "data" / "history.sqlite", true}, // not made yet
        {root / "link.csv", true},
        {root / "hard.csv", true},
        {root / "alias" / "mydirdata.xml", true},
        {data / "families.xml", true},
        {data / "history.sqlite-shm", true},
        {data / "export.csv", false},
        {root / "sv.dat", false},
        {data / "sv.dat.csv", true}, // named after sv.dat: taken for one of its companions
    };
    for (const Case& c : cases) {
        // An empty string means the target is allowed; otherwise it holds the reason.
        const std::string refusal = RefuseExportTarget(c.target, data);
        EXPECT_EQ(!refusal.empty(), c.refused) << c.target << ": " << refusal;
    }
    // The reason given for the hard link names the data folder's sv.dat it shares a file with.
    EXPECT_NE(RefuseExportTarget(root / "hard.csv", data).find("own sv.dat"), std::string::npos);
}

TEST(DataFolder, PrepareWithoutShippedDatabaseStillCreatesTheFolder) {
    TempDir root;
    const fs::path folder = root / "vantorel";
    // An empty candidate list is not a failure.
    EXPECT_TRUE(PrepareDataFolder(folder, {}));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder / "dirdata.xml"));
}

TEST(DataFolder, PrepareFailsWhenTheFolderCannotBeCreated) {
    TempDir root;
    test::WriteFileBytes(root / "file", "x");
    // A regular file sits where a parent folder must go, so the folder cannot be made and the call
    // returns false.
    EXPECT_FALSE(PrepareDataFolder(root / "file" / "vantorel", {}));
}

} // namespace
} // namespace vantorel

namespace vantorel {
namespace {

// Anything in a subfolder of the data folder counts as the program's own, even in a subfolder not
// made yet, while directly in the folder only the program's names count, with their companions:
// dot-prefixed temporary forms such as .sv.dat.AbC123 and the -wal and .damaged- forms of
// history.sqlite.
TEST(DataFolder, TheProgramsOwnFilesAreToldWhateverTheWayTheyAreNamed) {
    test::TempDir dir;
    const std::filesystem::path data = dir / "data";
    std::filesystem::create_directories(data / "web");
    std::filesystem::create_directories(dir.Path() / "elsewhere");
    std::filesystem::create_directory_symlink(data, dir / "link-to-data");
    struct Case {
        std::filesystem::path file;
        bool own;
    };
    // elsewhere/sv.dat and data2/sv.dat are outside the folder, the latter though its path begins
    // with the same characters as data's; report.html and .profiles.csv sit directly in the folder
    // but are not program names.
    const Case cases[] = {
        {data / "sv.dat", true},
        {data / "history.sqlite", true},
        {data / "history.sqlite-wal", true},
        {data / "history.sqlite.damaged-20240101-000000", true},
        {data / "dirdata.xml", true},
        {data / "mydirdata.xml", true},
        {data / "families.xml", true},
        {data / "profiles.ini", true},
        {data / ".profiles.ini.AbC123", true},
        {data / "settings.ini", true},
        {data / ".sv.dat.AbC123", true},
        {data / "evidence" / "x.png", true},
        {data / "web" / "cookies", true},
        {data / "new" / "folder" / "report.html", true},
        {data / "." / "sv.dat", true},
        {data / "web" / ".." / "sv.dat", true},
        {dir / "link-to-data" / "sv.dat", true},
        {data / "report.html", false},
        {data / "my-report.html", false},
        {data / "profiles.csv", false},
        {data / ".profiles.csv", false},
        {dir / "elsewhere" / "sv.dat", false},
        {dir / "data2" / "sv.dat", false},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(IsDataFolderOwnFile(each.file, data), each.own) << each.file;
    }
    // A relative name is read from the working folder.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder is moved to data so the relative names resolve into it; EXPECT failures
    // do not end the test early, so the restore still runs.
    std::filesystem::current_path(data);
    EXPECT_TRUE(IsDataFolderOwnFile("sv.dat", data));
    EXPECT_FALSE(IsDataFolderOwnFile("report.html", data));
    std::filesystem::current_path(before);
}

} // namespace
} // namespace vantorel
