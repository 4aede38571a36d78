// --import-profiles and --export-profiles as the command line runs them: the
// real program, without a display, on a data folder of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataFolderLock.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// m_data is the program's data folder, and m_work holds the CSV files outside it.
class ProfilesCsvCommand : public ::testing::Test {
protected:
    // The program on the test's data folder. In a sanitizer build it reports
    // no leaks at exit: its exit status and output are what is tested.
    test::ProgramRun Vantorel(const std::vector<std::string>& args, std::optional<mode_t> umask = std::nullopt) {
        // Leak detection is turned off through the environment, and the umask, when given, applies
        // to the run.
        return test::RunVantorel(m_data.Path(), args, {{"ASAN_OPTIONS=detect_leaks=0"}, {}, umask});
    }

    TempDir m_data;
    TempDir m_work;
};

// A state file with one profile, Site, that has Alpha sent.
const std::string kState = "Site\n1\nSite\nhttp://site/\n\n\n\n\n\n\n\n\n1\nAlpha\n";

TEST_F(ProfilesCsvCommand, ImportAddsSkipsOrReplacesAndExportWritesTheSameColumns) {
    WriteFileBytes(m_data / "sv.dat", kState);
    const fs::path csv = m_work / "clients.csv";
    // The CSV has a byte order mark and CRLF line ends. Site is already there and Client 2 is new.
    WriteFileBytes(csv, "\xEF\xBB\xBFname,url,title variants,field-phone\r\n"
                        "Site,http://new/,,\r\n"
                        "Client 2,http://c2/,A|B,+1 555 0100\r\n");

    // Exit status 1 means a row was skipped. The skipped names are printed with a hint to use
    // --replace.
    test::ProgramRun run = Vantorel({"--import-profiles", csv.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "1 added, 0 updated, 1 skipped\n"
                       "Already there, not changed (--replace updates them): Site\n");
    // Client 2 is appended and the count goes from 1 to 2, while Site keeps its old url.
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"),
              "Site\n2\nSite\nhttp://site/\n\n\n\n\n\n\n\n\n1\nAlpha\nClient 2\nhttp://c2/\n\n\n\n\n\n\n\n\n0\n");
    // Only Client 2 has extras, so profiles.ini is created with just its group. The variants A|B
    // are stored as A;B; with a semicolon after each one.
    EXPECT_EQ(ReadFileBytes(m_data / "profiles.ini"),
              "[profile-1]\nname=Client 2\ntitle-variants=A;B;\nfield-phone=+1 555 0100\n");

    // With --replace both rows update and the status is 0.
    run = Vantorel({"--import-profiles", csv.string(), "--replace"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 added, 2 updated, 0 skipped\n");
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"),
              "Site\n2\nSite\nhttp://new/\n\n\n\n\n\n\n\n\n1\nAlpha\nClient 2\nhttp://c2/\n\n\n\n\n\n\n\n\n0\n");

    const fs::path out = m_work / "out.csv";
    // The export writes "+1 555 0100" with a leading apostrophe, the guard against a formula.
    run = Vantorel({"--export-profiles", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(out),
              "name,url,title,description,category,subcategory,keywords,email,first name,last name,"
              "title variants,description variants,field-phone\r\n"
              "Site,http://new/,,,,,,,,,,,\r\n"
              "Client 2,http://c2/,,,,,,,,,A|B,,'+1 555 0100\r\n");
    // What was exported imports again unchanged.
    const std::string before = ReadFileBytes(m_data / "sv.dat");
    // Reimporting takes the apostrophe off again, so the phone is stored as it was.
    run = Vantorel({"--import-profiles", out.string(), "--replace"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), before);
    EXPECT_NE(ReadFileBytes(m_data / "profiles.ini").find("field-phone=+1 555 0100"), std::string::npos);
}

// Row 3 has too few fields and row 4 has no name.
TEST_F(ProfilesCsvCommand, BadRowsAreReportedAndNothingIsImported) {
    WriteFileBytes(m_data / "sv.dat", kState);
    const fs::path csv = m_work / "bad.csv";
    WriteFileBytes(csv, "name,url\nGood,http://g/\nBad\n,http://e/\n");
    const test::ProgramRun run = Vantorel({"--import-profiles", csv.string()});
    // The status is 2. Each problem goes to stderr as path:line: reason, followed by one summary
    // that counts the bad rows.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, csv.string() + ":3: the row has 1 fields where the header has 2\n" + csv.string() +
                           ":4: the name is empty\nvantorel: Nothing was imported: 2 rows are not right.\n");
    // Nothing is written, not even a new profiles.ini.
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), kState);
    EXPECT_FALSE(fs::exists(m_data / "profiles.ini"));
}

// A window on the data folder writes its own copy of the profiles when it
// closes: an import beside it would be lost, so it is refused and changes nothing.
TEST_F(ProfilesCsvCommand, TheImportIsRefusedWhileAWindowHoldsTheDataFolder) {
    WriteFileBytes(m_data / "sv.dat", kState);
    const fs::path csv = m_work / "clients.csv";
    WriteFileBytes(csv, "name,url\nClient 2,http://c2/\n");
    {
        // The lock is held only for this scope, as a running window would hold it.
        DataFolderLock window;
        std::string problem;
        ASSERT_EQ(window.TryAcquire(m_data.Path(), problem), DataFolderLock::Result::Acquired) << problem;
        const test::ProgramRun run = Vantorel({"--import-profiles", csv.string()});
        // The import is refused with status 2, and the files stay as they were.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Vantorel is already running with the data folder"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), kState);
        EXPECT_FALSE(fs::exists(m_data / "profiles.ini"));
    }
    // Once the window is gone the same import goes through.
    const test::ProgramRun run = Vantorel({"--import-profiles", csv.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFileBytes(m_data / "sv.dat").find("Client 2"), std::string::npos);
}

TEST_F(ProfilesCsvCommand, TheExportRefusesTheDataFolderFilesAndWrongUse) {
    WriteFileBytes(m_data / "sv.dat", kState);
    // Exporting onto the data folder's own state file is refused and leaves that file as it was.
    test::ProgramRun run = Vantorel({"--export-profiles", (m_data / "sv.dat").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Vantorel's own sv.dat"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), kState);

    // "-" writes the CSV to standard output. The text after the header's CRLF is Site's one row.
    run = Vantorel({"--export-profiles", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(run.out.find("\r\n") + 2), "Site,http://site/,,,,,,,,,,\r\n");

    // Any name inside the data folder's own folders is refused too.
    run = Vantorel({"--export-profiles", (m_data / "web" / "profiles.csv").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(m_data / "web" / "profiles.csv"));

    // Each wrong use gives status 2: --replace without an import, --output or --report with an
    // export, import and export together, or a CSV that does not exist.
    EXPECT_EQ(Vantorel({"--replace"}).status, 2);
    EXPECT_EQ(Vantorel({"--export-profiles", (m_work / "p.csv").string(), "--output", "x.html"}).status, 2);
    EXPECT_EQ(Vantorel({"--export-profiles", (m_work / "p.csv").string(), "--report"}).status, 2);
    EXPECT_EQ(Vantorel({"--import-profiles", "a.csv", "--export-profiles", "b.csv"}).status, 2);
    EXPECT_EQ(Vantorel({"--import-profiles", (m_work / "missing.csv").string()}).status, 2);
}

TEST_F(ProfilesCsvCommand, TheExportFollowsTheUmaskAsAnyNewFileDoes) {
    WriteFileBytes(m_data / "sv.dat", kState);
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    // A new file's mode is 0666 less the umask: 0666 & ~022 gives 0644, and 0666 & ~077 gives
    // 0600.
    for (const Case& each : {Case{022, 0644}, Case{077, 0600}}) {
        // The name uses the umask in decimal, so 022 gives profiles-18.csv.
        const fs::path file = m_work / ("profiles-" + std::to_string(each.umask) + ".csv");
        const test::ProgramRun run = Vantorel({"--export-profiles", file.string()}, each.umask);
        ASSERT_EQ(run.status, 0) << run.err;
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        // std::oct prints the umask in octal when the check fails.
        EXPECT_EQ(info.st_mode & 0777, each.mode) << std::oct << each.umask;
    }
}

} // namespace
} // namespace vantorel
