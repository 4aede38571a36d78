// The report as the command line writes it: the real program, without a
// display, on a data folder of the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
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

constexpr std::int64_t kDay = 24 * 60 * 60;
const std::string kHostile = "<img src=x onerror=alert(1)>";

class ReportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        CProfileList profiles;
        CProfile acme;
        acme.m_strName = "Acme";
        acme.m_strUrl = "https://acme.example/";
        acme.m_sentDirectories = {"Old Dir"};
        profiles.AddProfile(acme);
        std::string error;
        ASSERT_TRUE(WriteStateFile(m_data / "sv.dat", "Acme", profiles, error)) << error;
        const std::int64_t now = std::time(nullptr);
        HistoryStore store;
        fs::path aside;
        ASSERT_TRUE(store.Open(m_data / "history.sqlite", error, aside)) << error;
        ASSERT_TRUE(store.Add({now - 40 * kDay, "Acme", "Live Dir", "https://l/add", AttemptOutcome::Sent, ""}, error));
        ASSERT_TRUE(store.Add({now - 30 * kDay, "Acme", kHostile, "https://h/add", AttemptOutcome::Sent, ""}, error));
        ASSERT_TRUE(store.Add({now - 200 * kDay, "Acme", "Silent Dir", "https://s/", AttemptOutcome::Sent, ""}, error));
        ASSERT_TRUE(store.AddListingCheck(
            {now - 33 * kDay, "Acme", "Live Dir", ListingFinding::Follow, "https://l/list?c=1&d=2"}, error));
        test::WriteFileBytes(m_data / "dirdata.xml",
                             "<r><directory name=\"Live Dir\"/><directory name=\"&lt;img src=x onerror=alert(1)&gt;\"/>"
                             "<directory name=\"Never Dir\"/></r>");
        m_svDat = test::ReadFileBytes(m_data / "sv.dat");
    }

    // Runs the program with args on the test's data folder. In a sanitizer
    // build it reports no leaks at exit: its exit status and output are what is
    // tested.
    RunResult Vantorel(const std::vector<std::string>& args, mode_t umask = 022) {
        return test::RunVantorel(m_data.Path(), args, {{"TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"}, {}, umask});
    }

    TempDir m_data;
    TempDir m_work;
    std::string m_svDat;
};

std::string WithoutDate(const std::string& html) {
    return std::regex_replace(html, std::regex("As of [0-9]{4}-[0-9]{2}-[0-9]{2}"), "As of DATE");
}

TEST_F(ReportCommand, WritesTheSameReportOnEveryRun) {
    const fs::path first = m_work / "first.html";
    const fs::path second = m_work / "second.html";
    const RunResult run = Vantorel({"--report", "--profile", "Acme", "--output", first.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(Vantorel({"--report", "--output", second.string(), "--profile", "Acme"}).status, 0);
    const std::string html = test::ReadFileBytes(first);
    EXPECT_EQ(WithoutDate(html), WithoutDate(test::ReadFileBytes(second)));
    EXPECT_NE(WithoutDate(html), html);

    // What the history and the state file say, each directory once.
    EXPECT_NE(html.find("https://acme.example/ &mdash; profile Acme"), std::string::npos);
    EXPECT_NE(html.find("<td>Live Dir</td><td>live, follow</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"https://l/list?c=1&amp;d=2\""), std::string::npos);
    EXPECT_NE(html.find("<td>Never Dir</td><td>not sent</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>Silent Dir</td><td>likely rejected</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>Old Dir</td><td>pending, sent on an unknown date</td><td>unknown</td>"),
              std::string::npos);
    // The hostile name, from the database and the history alike, is text.
    EXPECT_NE(html.find("<td>&lt;img src=x onerror=alert(1)&gt;</td><td>pending, 30 days</td>"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    const fs::path secret = m_work / "secret.html";
    ASSERT_EQ(Vantorel({"--report", "--profile", "Acme", "--output", secret.string()}, 077).status, 0);
    ASSERT_EQ(stat(secret.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ReportCommand, RefusesWhatItCannotDoWithAReason) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::string out = (m_work / "r.html").string();
    const auto report = [](const fs::path& output) {
        return std::vector<std::string>{"--report", "--profile", "Acme", "--output", output.string()};
    };
    const Case cases[] = {
        {{"--report", "--profile", "Acme"}, 2, "--report needs --profile NAME and --output FILE"},
        {{"--report", "--output", out}, 2, "--report needs --profile NAME and --output FILE"},
        {{"--report", "--profile", "Acme", "--output", out, "extra"}, 2, "--report takes no file"},
        {{"--export-history", "--output", out, "-"}, 2, "--output goes with --report"},
        {{"--report", "--check-listings", "--profile", "Acme", "--output", out}, 2, "one at a time"},
        {{"--report", "--profile", "Nobody", "--output", out}, 1, "No profile named \"Nobody\""},
        {report(m_data / "sv.dat"), 1, "Vantorel's own files"},
        {report(m_data / "history.sqlite"), 1, "Vantorel's own files"},
        {report(m_data / "web" / "x.html"), 1, "Vantorel's own files"},
        {report(m_data / "." / "dirdata.xml"), 1, "Vantorel's own files"},
        {report(m_work / "missing" / "r.html"), 1, "Could not write"},
    };
    for (const Case& each : cases) {
        const RunResult run = Vantorel(each.args);
        std::string named;
        for (const std::string& arg : each.args) {
            named += arg + " ";
        }
        EXPECT_EQ(run.status, each.status) << named << "\n" << run.err;
        EXPECT_NE(run.err.find(each.says), std::string::npos) << named << "\n" << run.err;
        EXPECT_FALSE(fs::exists(m_work / "r.html")) << named;
    }
    EXPECT_EQ(test::ReadFileBytes(m_data / "sv.dat"), m_svDat);

    // A report written in the data folder under a name of its own is fine.
    const RunResult inside = Vantorel(report(m_data / "report.html"));
    EXPECT_EQ(inside.status, 0) << inside.err;
}

} // namespace
} // namespace vantorel
