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

#include "history/Evidence.h"
#include "history/HistoryStore.h"
#include "profiles/StateFile.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using RunResult = test::ProgramRun;

// 24 * 60 * 60 = 86400 seconds, used to place the history records so many days before the run.
constexpr std::int64_t kDay = 24 * 60 * 60;
// A markup string used as a directory name, both in the history and, entity-escaped, in
// dirdata.xml; the report must show it only as escaped text.
const std::string kHostile = "<img src=x onerror=alert(1)>";

// SetUp gives profile Acme a sent mark for Old Dir, which has no history record. The history holds
// Live Dir, sent 40 days ago and found with a follow link 33 days ago; the hostile name, sent 30
// days ago; and Silent Dir, sent 200 days ago and never found. The database lists Live Dir, the
// hostile name and Never Dir, which was never sent.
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
        // This copy lets a test show that no run, even one that is refused, changes sv.dat.
        m_svDat = test::ReadFileBytes(m_data / "sv.dat");
    }

    // Runs the program with args on the test's data folder. In a sanitizer
    // build it reports no leaks at exit: its exit status and output are what is
    // tested.
    RunResult Vantorel(const std::vector<std::string>& args, mode_t umask = 022) {
        // TZ=UTC fixes the report's date to UTC, and the umask is passed through so a test can
        // check the output file's mode.
        return test::RunVantorel(m_data.Path(), args, {{"TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"}, {}, umask});
    }

    TempDir m_data;
    TempDir m_work;
    std::string m_svDat;
};

// The "As of YYYY-MM-DD" stamp is the only part of the report that depends on the day, so it is
// masked before two reports are compared.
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
    // The same options in another order must give the same report.
    ASSERT_EQ(Vantorel({"--report", "--output", second.string(), "--profile", "Acme"}).status, 0);
    const std::string html = test::ReadFileBytes(first);
    EXPECT_EQ(WithoutDate(html), WithoutDate(test::ReadFileBytes(second)));
    // The stamp is really present, so masking it is not a no-op.
    EXPECT_NE(WithoutDate(html), html);

    // What the history and the state file say, each directory once.
    EXPECT_NE(html.find("https://acme.example/ &mdash; profile Acme"), std::string::npos);
    EXPECT_NE(html.find("<td>Live Dir</td><td>live, follow</td>"), std::string::npos) << html;
    // The & in the listing page address is escaped as &amp; inside the href.
    EXPECT_NE(html.find("<a href=\"https://l/list?c=1&amp;d=2\""), std::string::npos);
    EXPECT_NE(html.find("<td>Never Dir</td><td>not sent</td>"), std::string::npos);
    // Silent Dir was sent 200 days ago with no finding, so it reads as likely rejected.
    EXPECT_NE(html.find("<td>Silent Dir</td><td>likely rejected</td>"), std::string::npos);
    // Old Dir is known only from the sv.dat mark, so it has no send date.
    EXPECT_NE(html.find("<td>Old Dir</td><td>pending, sent on an unknown date</td><td>unknown</td>"),
              std::string::npos);
    // The hostile name, from the database and the history alike, is text.
    EXPECT_NE(html.find("<td>&lt;img src=x onerror=alert(1)&gt;</td><td>pending, 30 days</td>"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    // With umask 022 the report is written 0644; with 077 at the next run it is 0600.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    const fs::path secret = m_work / "secret.html";
    ASSERT_EQ(Vantorel({"--report", "--profile", "Acme", "--output", secret.string()}, 077).status, 0);
    ASSERT_EQ(stat(secret.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A picture of one pixel.
const unsigned char kOnePixel[] = {
    137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 31, 21,
    196, 137, 0, 0, 0, 13, 73, 68, 65, 84, 120, 218, 99, 252, 255, 159, 161, 30, 0, 7, 130, 2, 127, 61, 200, 72,
    239, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130};
// sizeof covers every byte of the array, because a list of numbers adds no terminating zero.
const std::string kOnePixelPng(reinterpret_cast<const char*>(kOnePixel), sizeof kOnePixel);

TEST_F(ReportCommand, WithEvidenceInlinesThePicturesAndLoadsNothing) {
    const fs::path evidence = m_data / "evidence";
    fs::create_directory(evidence);
    // Only these two files name profile Acme, a known directory and readable picture bytes, so
    // they are the two that must be inlined.
    test::WriteFileBytes(evidence / EvidenceFileName("Acme", "Live Dir", 1765763700, EvidenceKind::Submitted),
                         kOnePixelPng);
    test::WriteFileBytes(evidence / EvidenceFileName("Acme", kHostile, 1765763700, EvidenceKind::Answer),
                         kOnePixelPng);
    // Another profile's picture, a file that is not one, and one that cannot be read stay out.
    test::WriteFileBytes(evidence / EvidenceFileName("Other", "Live Dir", 1765763700, EvidenceKind::Answer),
                         kOnePixelPng);
    test::WriteFileBytes(evidence / "notes.png", kOnePixelPng);
    test::WriteFileBytes(evidence / EvidenceFileName("Acme", "Never Dir", 1765763700, EvidenceKind::Answer), "junk");

    const fs::path plain = m_work / "plain.html";
    const fs::path with = m_work / "with.html";
    ASSERT_EQ(Vantorel({"--report", "--profile", "Acme", "--output", plain.string()}).status, 0);
    const RunResult run = Vantorel({"--report", "--with-evidence", "--profile", "Acme", "--output", with.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = test::ReadFileBytes(with);
    // Without --with-evidence, no picture is inlined.
    EXPECT_EQ(test::ReadFileBytes(plain).find("data:image/png"), std::string::npos);

    // Two pictures, each inline; every src is a data: address.
    const std::regex source(R"re(\bsrc\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> sources;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), source); it != std::sregex_iterator(); ++it) {
        sources.push_back((*it)[1].str());
    }
    ASSERT_EQ(sources.size(), 2u) << html;
    for (const std::string& address : sources) {
        EXPECT_EQ(address.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << address.substr(0, 60);
    }
    EXPECT_NE(html.find("img-src data:"), std::string::npos);
    // Nothing is fetched: no http(s) address but the listing page's link and its text, and the site's.
    const std::regex address(R"((src|href|url)\s*[=(]\s*"?\s*https?:)", std::regex::icase);
    std::size_t links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), address); it != std::sregex_iterator(); ++it) {
        ++links;
        EXPECT_EQ((*it)[1].str(), "href");
    }
    // The one match is the href to Live Dir's listing page.
    EXPECT_EQ(links, 1u);
    // The hostile name is text in the caption too.
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    // In the caption, the escaped name is followed by a line break.
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;<br>"), std::string::npos);
}

// Each refused case must exit with status 2, give its reason on stderr and create no output file.
TEST_F(ReportCommand, RefusesWhatItCannotDoWithAReason) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::string out = (m_work / "r.html").string();
    // These arguments are valid, so in each case that uses them only the output path is the fault.
    const auto report = [](const fs::path& output) {
        return std::vector<std::string>{"--report", "--profile", "Acme", "--output", output.string()};
    };
    // The "." case shows that a path reaching a data file by another spelling is refused too, and
    // web/x.html shows that the whole web folder counts among the program's own files.
    const Case cases[] = {
        {{"--report", "--profile", "Acme"}, 2, "--report needs --profile NAME and --output FILE"},
        {{"--report", "--output", out}, 2, "--report needs --profile NAME and --output FILE"},
        {{"--report", "--profile", "Acme", "--output", out, "extra"}, 2, "--report takes no file"},
        {{"--export-history", "--output", out, "-"}, 2, "--output goes with --report"},
        {{"--export-history", "--with-evidence", "-"}, 2, "--with-evidence goes with --report"},
        {{"--report", "--check-listings", "--profile", "Acme", "--output", out}, 2, "one at a time"},
        {{"--report", "--profile", "Nobody", "--output", out}, 2, "No profile named \"Nobody\""},
        {report(m_data / "sv.dat"), 2, "Vantorel's own files"},
        {report(m_data / "history.sqlite"), 2, "Vantorel's own files"},
        {report(m_data / "web" / "x.html"), 2, "Vantorel's own files"},
        {report(m_data / "." / "dirdata.xml"), 2, "Vantorel's own files"},
        {report(m_work / "missing" / "r.html"), 2, "Could not write"},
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
    // None of the refused runs touched the state file.
    EXPECT_EQ(test::ReadFileBytes(m_data / "sv.dat"), m_svDat);

    // A report written in the data folder under a name of its own is fine.
    const RunResult inside = Vantorel(report(m_data / "report.html"));
    EXPECT_EQ(inside.status, 0) << inside.err;
}

} // namespace
} // namespace vantorel
