/*
 * Checks the client report end to end. Sample builds one profile's sendings, listing checks and a
 * hand mark, and BuildDirectoryStatuses turns them into statuses. FormatClientReport renders these
 * as HTML, which the tests read both as raw text and through libxml's HTML parser, the way a
 * browser would build the tree. Other tests cover ReportWeeks' weekly buckets, EscapeHtml's
 * escaping and encoding repair, and MakeClientReport's reading of the data folder.
 * WriteClientReportFile is checked for its file modes and its refusal to write over data files.
 * The expected dates hold only because the fixture forces UTC before each test.
 */
#include "report/ClientReport.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "profiles/StateFile.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Every timestamp below is kMonday plus a whole number of these, so each event falls at the same
// time of day.
constexpr std::int64_t kDay = kSecondsPerDay;
// Monday 2024-03-04 12:00 UTC; the tests run in UTC (see main's TZ below).
constexpr std::int64_t kMonday = 1709553600;
// Two weeks after kMonday, so the report spans three calendar weeks: one with five sendings, one
// with a single sending, and the report's own empty week.
constexpr std::int64_t kNow = kMonday + 14 * kDay; // Monday 2024-03-18

// Markup used as a directory name; the tests expect it back as cell or caption text and never as
// an img element.
const std::string kHostile = "<img src=x onerror=alert(1)>";

class ClientReport : public ::testing::Test {
protected:
    // Sets TZ and re-reads it with tzset before each test, so any date the report formats through
    // the C library's local time matches the expected strings on any machine.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// A profile that sent to five directories in the first week and one in the
// third; two went live in the second week, one of them was lost since.
ClientReportInput Sample() {
    // The ampersand in the profile name lets the site line check that the name is escaped.
    ProfileHistory history{"Acme & Co"};
    auto sent = [&](const std::string& directory, std::int64_t time) {
        // Every sending uses the same submit address and an empty last field; only the directory
        // and time vary.
        history.records.push_back({time, "Acme & Co", directory, "http://submit/", AttemptOutcome::Sent, ""});
    };
    auto check = [&](const std::string& directory, std::int64_t time, ListingFinding finding,
                     const std::string& address) {
        history.checks.push_back({time, "Acme & Co", directory, finding, address});
    };
    sent("Follow Dir", kMonday);
    sent("Nofollow Dir", kMonday + kDay);
    // Sent on the third day, the hostile name is twelve days old by kNow and, never found, shows
    // as pending, 12 days.
    sent(kHostile, kMonday + 2 * kDay);
    sent("Lost Dir", kMonday + 3 * kDay);
    sent("Quiet Dir", kMonday + 4 * kDay);
    // One day before kNow is the Sunday that closes the second week, which is why that week counts
    // one sending.
    sent("Fresh Dir", kNow - kDay);
    check("Follow Dir", kMonday + 8 * kDay, ListingFinding::Follow, "https://follow.example/cat?a=1&b=\"2\"");
    // A javascript: listing page, which the report must show only as text, never as a link.
    check("Nofollow Dir", kMonday + 8 * kDay, ListingFinding::Nofollow, "javascript:alert(1)");
    // A single NotFound check leaves this directory pending, so its listing address is never
    // displayed.
    check(kHostile, kMonday + 8 * kDay, ListingFinding::NotFound, "http://hostile.example/");
    // Found live on day seven, then missed on the next two checks: the two misses in a row make
    // Lost Dir lost, while its live-since date stays on day seven.
    check("Lost Dir", kMonday + 7 * kDay, ListingFinding::Follow, "http://lost.example/");
    check("Lost Dir", kMonday + 8 * kDay, ListingFinding::NotFound, "http://lost.example/");
    check("Lost Dir", kMonday + 9 * kDay, ListingFinding::NotFound, "http://lost.example/");
    // A mark with no record behind it counts as sent, with an unknown date.
    history.markedDirectories.push_back("Ancient Dir");
    ClientReportInput input;
    input.profile = "Acme & Co";
    input.site = "https://acme.example/?q=<b>";
    input.now = kNow;
    // Untried Dir and Follow Dir are named, so their rows come first in this order; directories
    // known only from the history follow, and the marked one comes last.
    input.statuses = BuildDirectoryStatuses({"Untried Dir", "Follow Dir"}, history, kNow);
    input.records = history.records;
    return input;
}

// Walks a node, its following siblings and all their descendants, and collects the full text of
// every element whose name matches case-insensitively. xmlNodeGetContent joins all descendant
// text, so a table row comes back as its cells' texts run together with nothing between them,
// which is the shape of the expected rows below.
void CollectTexts(xmlNodePtr node, const char* name, std::vector<std::string>& texts) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0) {
            xmlChar* text = xmlNodeGetContent(node);
            // A null content still yields an empty entry, so the count of texts equals the count
            // of matching elements.
            texts.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
        CollectTexts(node->children, name, texts);
    }
}

// The texts of the document's elements of a name, in document order, as a
// browser reads them.
std::vector<std::string> ElementTexts(const std::string& html, const char* name) {
    std::vector<std::string> texts;
    // Parses leniently as HTML, with errors and warnings silenced and network access off, so
    // hostile markup is read into a tree the way a browser would instead of failing the test.
    htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    CollectTexts(xmlDocGetRootElement(document), name, texts);
    xmlFreeDoc(document);
    return texts;
}

TEST_F(ClientReport, GivesTheSiteTheDateTheFiguresAndEveryDirectory) {
    const std::string html = FormatClientReport(Sample());
    // Both the site and the profile are escaped, and the separator is written as an entity.
    EXPECT_NE(html.find("<p class=\"site\">https://acme.example/?q=&lt;b&gt; &mdash; profile Acme &amp; Co</p>"),
              std::string::npos);
    EXPECT_NE(html.find("As of 2024-03-18"), std::string::npos);
    // Sent 7 (six sent, one mark from before the history); live 2: one
    // follow, one nofollow; pending: "Quiet", the hostile one, "Fresh",
    // "Ancient"; lost 1; likely rejected none yet.
    EXPECT_NE(html.find("<li><b>7</b>sent</li>"), std::string::npos) << html;
    // Only Follow Dir and Nofollow Dir count as live; Lost Dir, though it was once live, counts
    // only as lost.
    EXPECT_NE(html.find("<li><b>2</b>live<br><small>1 follow, 1 nofollow</small></li>"), std::string::npos);
    EXPECT_NE(html.find("<li><b>4</b>pending</li>"), std::string::npos);
    EXPECT_NE(html.find("<li><b>1</b>lost</li>"), std::string::npos);
    EXPECT_NE(html.find("<li><b>0</b>likely rejected</li>"), std::string::npos);

    // The header row comes first, then one row per status. Empty cells leave no trace in the
    // joined text, so Untried Dir's row is just its name and state.
    const std::vector<std::string> rows = ElementTexts(html, "tr");
    const std::vector<std::string> expected = {
        "DirectoryStatusSentLive sinceListing page",
        "Untried Dirnot sent",
        "Follow Dirlive, follow2024-03-042024-03-12https://follow.example/cat?a=1&b=\"2\"",
        "Nofollow Dirlive, nofollow2024-03-052024-03-12javascript:alert(1)",
        kHostile + "pending, 12 days2024-03-06",
        "Lost Dirlost2024-03-072024-03-11http://lost.example/",
        "Quiet Dirpending, 10 days2024-03-08",
        "Fresh Dirpending, 1 day2024-03-17",
        "Ancient Dirpending, sent on an unknown dateunknown",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(ClientReport, ChartsTheSendingsAndNewLiveListingsOfEachWeek) {
    // Weeks run from the Monday of the first sending to the week that holds now. newLive files
    // each directory under the week of its first live finding: Lost Dir on day seven, Follow and
    // Nofollow Dir on day eight.
    const std::vector<ReportWeek> weeks = ReportWeeks(Sample());
    ASSERT_EQ(weeks.size(), 3u);
    EXPECT_EQ(weeks[0].monday, "2024-03-04");
    EXPECT_EQ(weeks[0].sent, 5);
    EXPECT_EQ(weeks[0].newLive, 0);
    EXPECT_EQ(weeks[1].monday, "2024-03-11");
    EXPECT_EQ(weeks[1].sent, 1);              // Sunday the 17th ends the week
    EXPECT_EQ(weeks[1].newLive, 3);           // "Lost" was live then too
    EXPECT_EQ(weeks[2].monday, "2024-03-18"); // the report's week, empty
    EXPECT_EQ(weeks[2].sent, 0);
    EXPECT_EQ(weeks[2].newLive, 0);
    const std::string html = FormatClientReport(Sample());
    EXPECT_NE(html.find("<title>week of 2024-03-04: 5 sent</title>"), std::string::npos);
    EXPECT_NE(html.find("<title>week of 2024-03-11: 3 new live</title>"), std::string::npos);
    // The weekly chart is a single svg element; the title texts checked above sit inside it.
    EXPECT_EQ(ElementTexts(html, "svg").size(), 1u);

    ClientReportInput empty;
    empty.now = kNow;
    // With no records and no statuses there are no weeks, and the report prints the nothing-sent
    // paragraph instead.
    EXPECT_TRUE(ReportWeeks(empty).empty());
    EXPECT_NE(FormatClientReport(empty).find("<p>Nothing sent yet.</p>"), std::string::npos);
}

TEST_F(ClientReport, HostileNamesStayTextAndNothingIsLoaded) {
    ClientReportInput input = Sample();
    // The profile tries to close the title and open a script.
    input.profile = "</title><script>alert(1)</script>";
    // Copies the last status, Ancient Dir's pending one, so that the renamed copy puts a hostile
    // name into a row of its own.
    input.statuses.push_back(input.statuses.back());
    // The name mixes a lone byte that is not valid UTF-8, both quote kinds, closing table tags and
    // a style element holding a url(...).
    input.statuses.back().directory = "Caf\xE9 \"quoted\" 'single' </td></tr><style>body{background:url(http://x/)}";
    const std::string html = FormatClientReport(input);

    // No element but the report's own: no script, no picture, no frame, no
    // object, no link element, and one style element, the report's.
    for (const char* name : {"script", "img", "iframe", "object", "embed", "link", "base", "form", "input"}) {
        EXPECT_TRUE(ElementTexts(html, name).empty()) << name;
    }
    // The injected style tag stays text, so the parser finds only the report's own style element.
    EXPECT_EQ(ElementTexts(html, "style").size(), 1u);
    // find equals rfind only when url( occurs at most once, so no second copy can appear outside
    // the escaped name.
    EXPECT_EQ(html.find("url("), html.rfind("url(")) << "only the escaped directory name holds url(";
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The names are there, as text.
    const std::vector<std::string> cells = ElementTexts(html, "td");
    EXPECT_NE(std::find(cells.begin(), cells.end(), kHostile), cells.end());
    // The invalid byte reaches the cell as the replacement sequence; the rest of the name is
    // unchanged.
    EXPECT_NE(std::find(cells.begin(), cells.end(),
                        "Caf\xEF\xBF\xBD \"quoted\" 'single' </td></tr><style>body{background:url(http://x/)}"),
              cells.end());
    // The page title carries the site, not the hostile profile. The other titles come from the
    // chart, one per nonzero figure, so the empty week and the first week's zero new live add
    // none.
    EXPECT_EQ(ElementTexts(html, "title"), (std::vector<std::string>{
                                               "Directory report: https://acme.example/?q=<b>",
                                               "week of 2024-03-04: 5 sent",
                                               "week of 2024-03-11: 1 sent",
                                               "week of 2024-03-11: 3 new live",
                                           }));

    // The only addresses in attributes are the listing pages' links, and only
    // http and https ones: a javascript: listing page stays text.
    const std::regex attribute(R"re(\b(href|src|action|data|poster|srcset|xlink:href)\s*=\s*"([^"]*)")re",
                               std::regex::icase);
    // Gathers every double-quoted attribute that can name an address, in document order, with its
    // value still escaped as it stands in the source.
    std::vector<std::string> references;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), attribute); it != std::sregex_iterator(); ++it) {
        references.push_back((*it)[1].str() + "=" + (*it)[2].str());
    }
    // Only the Follow and Lost rows link: the Nofollow row's javascript: page and the pending
    // hostile row's address never become attributes.
    EXPECT_EQ(references, (std::vector<std::string>{"href=https://follow.example/cat?a=1&amp;b=&quot;2&quot;",
                                                    "href=http://lost.example/"}));
    // Every other http(s) address is inside an element's text.
    const std::regex address(R"(https?://)", std::regex::icase);
    std::size_t count = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), address); it != std::sregex_iterator(); ++it) {
        ++count;
    }
    // The two links, each shown as its own text too; the site twice; the
    // hostile directory name's url(...) once.
    EXPECT_EQ(count, 2u + 2u + 2u + 1u);
    // The report's own meta policy blocks every load and allows only inline style.
    EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\""),
              std::string::npos);
}

TEST_F(ClientReport, EvidenceIsInlineAndItsNamesAreText) {
    ClientReportInput input = Sample();
    // An evidence entry is a directory, a file name and raw bytes; the explicit length of six
    // keeps the embedded zero byte in the string.
    input.evidence.push_back({kHostile, "a__b__00000000__20240304-120000-answer.png", std::string("\x89PNG\0\xff", 6)});
    const std::string html = FormatClientReport(input);
    // The bytes are inlined as a base64 data: image, and the file name becomes the alt text.
    EXPECT_NE(html.find("<img src=\"data:image/png;base64,iVBORwD/\" alt=\"a__b__00000000__20240304-120000-answer.png\">"),
              std::string::npos);
    // The directory name in the caption is escaped into text.
    EXPECT_NE(html.find("<figcaption>&lt;img src=x onerror=alert(1)&gt;<br>"), std::string::npos);
    EXPECT_EQ(ElementTexts(html, "img").size(), 1u);
    // With evidence present, the policy also allows data: images, the only kind of resource the
    // page may load.
    EXPECT_NE(html.find("content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\""), std::string::npos);
    // Without evidence, the report is as it was.
    input.evidence.clear();
    // Without evidence, no Evidence section appears at all.
    EXPECT_EQ(FormatClientReport(input).find("Evidence"), std::string::npos);
}

TEST_F(ClientReport, EscapesEveryMarkupCharacterAndMendsTheEncoding) {
    // All five markup characters are replaced, the apostrophe by a numeric reference.
    EXPECT_EQ(EscapeHtml("a<b>&\"c\"'d'"), "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;");
    // A lone byte that is not valid UTF-8 becomes the three-byte replacement sequence.
    EXPECT_EQ(EscapeHtml("Caf\xE9"), "Caf\xEF\xBF\xBD");
    // A well-formed two-byte sequence passes through untouched.
    EXPECT_EQ(EscapeHtml("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

TEST_F(ClientReport, MadeFromTheDataFolderFiles) {
    test::TempDir dir;
    CProfileList profiles;
    CProfile acme;
    acme.m_strName = "Acme";
    acme.m_strUrl = "https://acme.example/";
    acme.m_sentDirectories = {"Marked"};
    profiles.AddProfile(acme);
    std::string error;
    // The state file holds one profile, Acme, with a hand mark for Marked.
    ASSERT_TRUE(WriteStateFile(dir / "sv.dat", "Acme", profiles, error)) << error;
    {
        // The store lives in its own block, so it is destroyed before MakeClientReport opens the
        // same file.
        HistoryStore store;
        fs::path aside;
        ASSERT_TRUE(store.Open(dir / "history.sqlite", error, aside)) << error;
        ASSERT_TRUE(store.Add({kMonday, "Acme", "Second", "", AttemptOutcome::Sent, ""}, error)) << error;
        // Another profile's sending to First must not make First count as sent for Acme.
        ASSERT_TRUE(store.Add({kMonday, "Other", "First", "", AttemptOutcome::Sent, ""}, error)) << error;
        ASSERT_TRUE(
            store.AddListingCheck({kMonday + kDay, "Acme", "Second", ListingFinding::Noindex, "http://s/"}, error))
            << error;
    }
    // The first list names First and Second; the second file is not a readable list and should
    // cost a warning, not a failure.
    test::WriteFileBytes(dir / "dirdata.xml", "<r><directory name=\"First\"/><directory name=\"Second\"/></r>");
    test::WriteFileBytes(dir / "mydirdata.xml", "not a database");

    ClientReportInput input;
    std::vector<std::string> warnings;
    ASSERT_TRUE(MakeClientReport(dir / "history.sqlite", dir / "sv.dat", {dir / "dirdata.xml", dir / "mydirdata.xml"},
                                 "Acme", kNow, input, warnings, error))
        << error;
    EXPECT_EQ(input.site, "https://acme.example/");
    std::vector<std::string> described;
    for (const DirectoryStatus& status : input.statuses) {
        described.push_back(status.directory + ": " + DescribeStatus(status));
    }
    // Directories from the list come first, then the state file's mark. Second is live with the
    // noindex kind from its one check.
    EXPECT_EQ(described, (std::vector<std::string>{"First: not sent", "Second: live, noindex",
                                                   "Marked: pending, sent on an unknown date"}));
    EXPECT_EQ(warnings.size(), 1u);
    // Only Acme's record is kept; Other's is left out.
    EXPECT_EQ(input.records.size(), 1u);

    // A profile that neither file knows.
    EXPECT_FALSE(MakeClientReport(dir / "history.sqlite", dir / "sv.dat", {}, "Nobody", kNow, input, warnings, error));
    // The error quotes the unknown profile's name.
    EXPECT_NE(error.find("No profile named \"Nobody\""), std::string::npos) << error;
    // An unreadable history is an error, not an empty report.
    test::WriteFileBytes(dir / "broken.sqlite", "this is not a database at all, not even close to one......");
    EXPECT_FALSE(MakeClientReport(dir / "broken.sqlite", dir / "sv.dat", {}, "Acme", kNow, input, warnings, error));
}

TEST_F(ClientReport, TheWrittenFileFollowsTheUmask) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    std::string error;
    // For each mask the file mode must be 0666 with the mask's bits cleared: 0644 under 022 and
    // 0600 under 077.
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        const mode_t before = umask(mask);
        const fs::path file = dir / ("report-" + std::to_string(mask) + ".html");
        ASSERT_TRUE(WriteClientReportFile(file, "<p>x</p>", data, error)) << error;
        // Restores the previous mask right after the write, before any assertion can end the loop
        // early.
        umask(before);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(test::ReadFileBytes(file), "<p>x</p>");
    }
    // A missing parent folder makes the write fail with a Could not write message.
    EXPECT_FALSE(WriteClientReportFile(dir / "no such folder" / "r.html", "x", data, error));
    EXPECT_NE(error.find("Could not write"), std::string::npos);
    // Never over one of the data folder's own files.
    fs::create_directory(data);
    // The data folder exists only from here on, with a state file in it to test the refusal.
    test::WriteFileBytes(data / "sv.dat", "state");
    EXPECT_FALSE(WriteClientReportFile(data / "sv.dat", "x", data, error));
    EXPECT_NE(error.find("an export never writes over it"), std::string::npos) << error;
    // The refused write leaves the data file's bytes unchanged.
    EXPECT_EQ(test::ReadFileBytes(data / "sv.dat"), "state");
}

} // namespace
} // namespace vantorel
