// The listing check as the command line runs it: the real program, without a
// display, against the demo site's listing pages.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo-site/DemoSite.h"
#include "history/HistoryStore.h"
#include "profiles/StateFile.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using RunResult = test::ProgramRun;

const char kSiteUrl[] = "http://www.acme-demo.test/";

// Each test gets its own demo site and temporary data folder, holding the directory database and a
// state file with two profiles: Acme, current and sent to three directories, and Bravo, sent to
// none.
class ListingCommand : public ::testing::Test {
protected:
    void SetUp() override {
        m_site.Start();
        m_site.WriteDirdata(m_data / "dirdata.xml");
        CProfileList profiles;
        CProfile acme;
        acme.m_strName = "Acme";
        acme.m_strUrl = kSiteUrl;
        acme.m_strCategory = "Arts";
        // These three sent directories are why every run checks exactly three directories, both
        // before and after the submission.
        acme.m_sentDirectories = {demo::kPlainDirectory, demo::kTwoFormsDirectory, demo::kTextareaDirectory};
        CProfile bravo;
        bravo.m_strName = "Bravo";
        bravo.m_strUrl = "http://bravo.test/";
        profiles.AddProfile(acme);
        profiles.AddProfile(bravo);
        std::string error;
        // An ASSERT inside SetUp ends the test before any run if the state file cannot be written.
        ASSERT_TRUE(WriteStateFile(m_data / "sv.dat", "Acme", profiles, error)) << error;
    }

    // A submission the directories accepted, as a browser would send it.
    void Submit(const std::string& url) {
        // Posts straight to the demo site on loopback, not through the program, so what the check
        // finds afterwards rests only on the site's listing pages.
        httplib::Client client("127.0.0.1", m_site.Port());
        const auto answer = client.Post("/answer/ok", httplib::Params{{"url", url}, {"title", "Acme Tools"}});
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
    }

    // The program on the test's data folder. In a sanitizer build it reports
    // no leaks at exit: its exit status and output are what is tested.
    RunResult Vantorel(const std::vector<std::string>& args) {
        return test::RunVantorel(m_data.Path(), args, {{"ASAN_OPTIONS=detect_leaks=0"}});
    }

    // A new store is opened for each call, read-only, so it sees whatever the separately run
    // program wrote up to that moment.
    std::vector<AttemptRecord> History() {
        HistoryStore store;
        std::string error;
        std::vector<AttemptRecord> records;
        EXPECT_TRUE(store.OpenForReading(m_data / "history.sqlite", error)) << error;
        EXPECT_TRUE(store.ReadAll(records, error)) << error;
        return records;
    }

    demo::DemoSite m_site;
    TempDir m_data;
};

TEST_F(ListingCommand, ReportsEachSentDirectoryAndRecordsLiveListingsOnce) {
    // Without --profile the state file's current profile, Acme, is checked; with nothing submitted
    // all three are not found, the exit status is 1, and nothing is recorded.
    const RunResult before = Vantorel({"--check-listings", "--format", "json"});
    EXPECT_EQ(before.status, 1) << before.err;
    EXPECT_NE(before.out.find("\"counts\": {\"live\": 0, \"not found\": 3, \"could not check\": 0}"),
              std::string::npos)
        << before.out;
    EXPECT_TRUE(History().empty());

    Submit("http://acme-demo.test/");
    const RunResult after = Vantorel({"--check-listings", "--profile", "Acme", "--format", "json"});
    EXPECT_EQ(after.status, 0) << after.err << after.out;
    // Only the plain directory is checked field by field; the other two listings are expected to
    // show a "nofollow ugc" link and a redirected link.
    EXPECT_NE(after.out.find("{\"directory\": \"Demo Plain Directory\", \"status\": \"live\", \"listingAddress\": \"" +
                             m_site.Url("/listings/search?site=acme-demo.test") +
                             "\", \"links\": [{\"address\": \"http://acme-demo.test/\", \"rel\": \"follow\", "
                             "\"redirect\": false}]"),
              std::string::npos)
        << after.out;
    EXPECT_NE(after.out.find("\"rel\": \"nofollow ugc\""), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("\"redirect\": true"), std::string::npos) << after.out;

    // One live record per directory, all for Acme, with the plain directory's first and carrying
    // its listing page address.
    std::vector<AttemptRecord> records = History();
    ASSERT_EQ(records.size(), 3u);
    for (const AttemptRecord& record : records) {
        EXPECT_EQ(record.outcome, AttemptOutcome::Live);
        EXPECT_EQ(record.profile, "Acme");
    }
    EXPECT_EQ(records[0].directory, demo::kPlainDirectory);
    EXPECT_EQ(records[0].address, m_site.Url("/listings/search?site=acme-demo.test"));

    // The text table says the same; a second check adds no record.
    const RunResult text = Vantorel({"--check-listings", "--profile", "Acme"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("3 directories: 3 live, 0 not found, 0 could not check"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find("checked 3 of 3"), std::string::npos) << text.err;
    EXPECT_EQ(History().size(), 3u);
}

// A damaged history is moved aside and a new one started; the user is told
// where the old one went.
TEST_F(ListingCommand, ADamagedHistoryIsMovedAsideAndTheUserToldWhere) {
    // 4096 bytes of 'x' cannot be read as an SQLite database, so the program meets a damaged
    // history.
    test::WriteFileBytes(m_data / "history.sqlite", std::string(4096, 'x'));
    const RunResult run = Vantorel({"--check-listings", "--profile", "Acme"});
    EXPECT_EQ(run.status, 1) << run.err; // nothing submitted: not found
    std::string aside;
    // Only the prefix "history.sqlite.damaged-" is fixed, so the folder is scanned for it; the
    // moved file must keep its bytes unchanged.
    for (const auto& entry : fs::directory_iterator(m_data.Path())) {
        if (entry.path().filename().string().rfind("history.sqlite.damaged-", 0) == 0) {
            aside = entry.path().string();
        }
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(test::ReadFileBytes(aside), std::string(4096, 'x'));
    EXPECT_NE(run.err.find("was damaged. It was kept as " + aside), std::string::npos) << run.err;
    EXPECT_TRUE(History().empty()) << "a new history was started";
}

// Each bad command line must exit with 2 and say why on standard error; the last argument labels
// the failing case.
TEST_F(ListingCommand, EveryFailureSaysWhyAndExitsWithTwo) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{"--check-listings", "--profile", "Nobody"}, 2, "no profile named \"Nobody\""},
        {{"--check-listings", "--check-pages"}, 2, "used one at a time"},
        {{"--check-listings", "/nonexistent/dirdata.xml"}, 2, "cannot be read as a directory database"},
        {{"--check-listings", "--format", "xml"}, 2, "--format is text or json"},
    };
    for (const auto& c : cases) {
        const RunResult run = Vantorel(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args.back() << ": " << run.err;
    }
    // A profile without sent directories has nothing to check, and that is fine.
    const RunResult bravo = Vantorel({"--check-listings", "--profile", "Bravo"});
    // Status 0 here, whereas three not-found directories gave 1: an empty check is not counted as
    // a failure.
    EXPECT_EQ(bravo.status, 0) << bravo.err;
    EXPECT_NE(bravo.out.find("0 directories"), std::string::npos) << bravo.out;
}

} // namespace
} // namespace vantorel
