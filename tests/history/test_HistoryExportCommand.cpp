// The history export as the command line runs it: the real program, without a display.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "profiles/StateFile.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using RunResult = test::ProgramRun;

class HistoryExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        CProfileList profiles;
        CProfile acme;
        acme.m_strName = "Acme";
        acme.m_sentDirectories = {"Old Dir"};
        CProfile bravo;
        bravo.m_strName = "=Bravo";
        profiles.AddProfile(acme);
        profiles.AddProfile(bravo);
        std::string error;
        ASSERT_TRUE(WriteStateFile(m_data / "sv.dat", "Acme", profiles, error)) << error;
        HistoryStore store;
        fs::path aside;
        ASSERT_TRUE(store.Open(m_data / "history.sqlite", error, aside)) << error;
        ASSERT_TRUE(
            store.Add({3600, "Acme", "New, \"Dir\"", "https://n/add", AttemptOutcome::Sent, "https://n/ok"}, error));
        ASSERT_TRUE(store.Add({7200, "=Bravo", "Caf\xE9\nDir", "https://c/", AttemptOutcome::Abandoned, ""}, error));
    }

    // Runs the program with args on the test's data folder, in the folder cwd
    // when one is given, under the umask given. In a sanitizer build it reports
    // no leaks at exit: its exit status and output are what is tested.
    RunResult Vantorel(const std::vector<std::string>& args, const fs::path& cwd = {}, mode_t umask = 022) {
        return test::RunVantorel(m_data.Path(), args, {{"TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"}, cwd, umask});
    }

    TempDir m_data;
    TempDir m_work;
};

const std::string kHeader = "Date,Profile,Directory,Outcome,Address\r\n";
const std::string kAcmeRows = ",Acme,Old Dir,\"sent, date unknown\",\r\n"
                              "1970-01-01 01:00:00,Acme,\"New, \"\"Dir\"\"\",sent,https://n/add\r\n";
const std::string kBravoRow = "1970-01-01 02:00:00,'=Bravo,\"Caf\xEF\xBF\xBD\nDir\",abandoned,https://c/\r\n";

TEST_F(HistoryExportCommand, WritesTheWholeHistoryOrOneProfilesToAFileOrStandardOutput) {
    const RunResult all = Vantorel({"--export-history", "-"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, kHeader + kAcmeRows + kBravoRow);
    EXPECT_EQ(all.err, "");

    const fs::path file = m_work / "acme.csv";
    const RunResult acme = Vantorel({"--export-history", "--profile", "Acme", file.string()});
    EXPECT_EQ(acme.status, 0) << acme.err;
    EXPECT_EQ(acme.out, "");
    EXPECT_EQ(test::ReadFileBytes(file), kHeader + kAcmeRows);

    const RunResult bravo = Vantorel({"--export-history", "--profile==Bravo", "-"});
    EXPECT_EQ(bravo.status, 0) << bravo.err;
    EXPECT_EQ(bravo.out, kHeader + kBravoRow);
}

TEST_F(HistoryExportCommand, EveryFailureSaysWhyAndExitsNonZero) {
    test::WriteFileBytes(m_work / "kept.csv", "old");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    const std::string missingFolder = (m_work / "missing" / "out.csv").string();
    const Case cases[] = {
        {{"--export-history"}, 2, "--export-history takes one output file"},
        {{"--export-history", "a.csv", "b.csv"}, 2, "--export-history takes one output file"},
        {{"--export-history", "--check-database", "-"}, 2, "used one at a time"},
        {{"--export-history", "--profile", "Nobody", "-"}, 2, "No profile named \"Nobody\""},
        {{"--export-history", "--bogus", "-"}, 2, "Unknown option --bogus"},
    };
    for (const Case& c : cases) {
        const RunResult run = Vantorel(c.args);
        const std::string& named = c.args.back();
        EXPECT_EQ(run.status, c.status) << named << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << named << ": " << run.err;
        EXPECT_EQ(run.out, "") << named;
    }
    const RunResult unwritable = Vantorel({"--export-history", missingFolder});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("Could not write"), std::string::npos) << unwritable.err;

    // A damaged history is reported and left exactly where it is: the export only reads.
    test::WriteFileBytes(m_data / "history.sqlite", std::string(4096, 'x'));
    fs::remove(m_data / "history.sqlite-wal");
    fs::remove(m_data / "history.sqlite-shm");
    const RunResult damaged = Vantorel({"--export-history", (m_work / "kept.csv").string()});
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.err.find("history.sqlite"), std::string::npos) << damaged.err;
    EXPECT_EQ(test::ReadFileBytes(m_work / "kept.csv"), "old");
    EXPECT_EQ(test::ReadFileBytes(m_data / "history.sqlite"), std::string(4096, 'x'));
}

// No export writes over the data folder's own files, whatever name reaches
// them: the plain name, a relative one, a symbolic link or a hard link, and
// a file not made yet. Each is refused with exit status 2 and left as it was.
TEST_F(HistoryExportCommand, AnExportOverTheDataFoldersOwnFilesIsRefused) {
    const std::string state = test::ReadFileBytes(m_data / "sv.dat");
    const std::string history = test::ReadFileBytes(m_data / "history.sqlite");
    test::WriteFileBytes(m_data / "dirdata.xml", "<r/>");
    fs::create_symlink(m_data / "sv.dat", m_work / "link.csv");
    fs::create_hard_link(m_data / "dirdata.xml", m_work / "hard.csv");
    fs::create_directory_symlink(m_data.Path(), m_work / "folder");
    struct Case {
        std::string target;
        std::string cwd; // the folder the program runs in; empty: the test's
        const char* named;  // the data file the message names
    };
    const std::string data = m_data.Path().string();
    const Case cases[] = {
        {data + "/sv.dat", "", "sv.dat"},
        {"./sv.dat", data, "sv.dat"},
        {"sv.dat", data, "sv.dat"},
        {data + "/../" + m_data.Path().filename().string() + "/history.sqlite", "", "history.sqlite"},
        {(m_work / "link.csv").string(), "", "sv.dat"},
        {(m_work / "hard.csv").string(), "", "dirdata.xml"},
        {(m_work / "folder" / "mydirdata.xml").string(), "", "mydirdata.xml"},
        {data + "/profiles.ini", "", "profiles.ini"},
        {data + "/history.sqlite-wal", "", "history.sqlite-wal"},
    };
    for (const Case& c : cases) {
        const RunResult run = Vantorel({"--export-history", c.target}, c.cwd);
        EXPECT_EQ(run.status, 2) << c.target << ": " << run.err;
        EXPECT_NE(run.err.find(std::string("own ") + c.named), std::string::npos) << c.target << ": " << run.err;
        EXPECT_NE(run.err.find("never writes over it"), std::string::npos) << run.err;
    }
    EXPECT_EQ(test::ReadFileBytes(m_data / "sv.dat"), state);
    EXPECT_EQ(test::ReadFileBytes(m_data / "history.sqlite"), history);
    EXPECT_EQ(test::ReadFileBytes(m_data / "dirdata.xml"), "<r/>");
    EXPECT_TRUE(fs::is_symlink(m_work / "link.csv"));
    EXPECT_FALSE(fs::exists(m_data / "mydirdata.xml"));
    EXPECT_FALSE(fs::exists(m_data / "profiles.ini"));

    // Another file of the data folder is the user's to choose.
    const RunResult beside = Vantorel({"--export-history", data + "/export.csv"});
    EXPECT_EQ(beside.status, 0) << beside.err;
}

// A file the user names follows their umask, as any program's new file does;
// the data files stay private.
TEST_F(HistoryExportCommand, AnExportFollowsTheUmask) {
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    for (const Case& c : {Case{022, 0644}, Case{002, 0664}, Case{077, 0600}}) {
        const fs::path file = m_work / ("out-" + std::to_string(c.umask) + ".csv");
        const RunResult run = Vantorel({"--export-history", file.string()}, {}, c.umask);
        ASSERT_EQ(run.status, 0) << run.err;
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.expected) << "umask " << std::oct << c.umask;
    }
}

TEST_F(HistoryExportCommand, HelpAndVersion) {
    const RunResult help = Vantorel({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--export-history"), std::string::npos) << help.out;
    const RunResult version = Vantorel({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vantorel ", 0), 0u) << version.out;
}

} // namespace
} // namespace vantorel
