// The import run against real HTTP servers on 127.0.0.1: every outcome, the
// names, the entries written, a second run that adds nothing, a cancelled
// run that keeps what it finished, and a write that fails.

#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/ImportReview.h"
#include "import/DirectoryImport.h"
#include "import/ImportAddresses.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "util/StoredText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace vantorel {
namespace {

// A page titled "Direct Links" whose form has four labelled fields: a URL, a title, a description
// and an e-mail. /direct, /twin and the held page on the second server all serve it, so several
// addresses bring the same title and the naming has to tell them apart. The stored formfields="u t
// d e" comes from these four names in this order.
const char kRulesForm[] = "<html><head><title>Direct Links</title></head><body><form method='post'>"
                          "<label>Site URL <input name='u'></label><label>Site title <input name='t'></label>"
                          "<label>Description <textarea name='d'></textarea></label>"
                          "<label>Your e-mail <input type='email' name='e'></label></form></body></html>";

// Each test gets its own local HTTP server with a fixed set of pages and a fresh temporary folder
// for mydirdata.xml. It also keeps a count of requests per path, so a test can check which pages
// the import fetched and which it left alone.
class ImportRun : public ::testing::Test {
protected:
    // Every route and the counting hook are registered first, and the server is started only at
    // the end, once all of them are in place.
    void SetUp() override {
        httplib::Server& server = m_server.Server();
        // Registers one page at a path, answering with the given status (200 unless stated). The
        // handler copies html and status into itself, so it keeps no reference to the lambda's
        // arguments after this call returns.
        const auto page = [&server](const std::string& path, const std::string& html, int status = 200) {
            server.Get(path, [html, status](const httplib::Request&, httplib::Response& response) {
                response.status = status;
                response.set_content(html, "text/html");
            });
        };
        page("/direct", kRulesForm);
        page("/twin", kRulesForm); // the same title: a second name
        // The title's brackets come back as "Home (Links)". The relative href
        // home/../add-your-site.php resolves to /add-your-site.php, where the form is, and that
        // becomes the submission page. The /about link is never requested.
        page("/home", "<html><head><title>Home [Links]</title></head><body><a href='/about'>About</a>"
                      "<a href='home/../add-your-site.php'>Add your site</a></body></html>");
        page("/add-your-site.php", "<title>Add</title><form><label>URL <input name='url'></label>"
                                  "<label>Title <input name='title'></label></form>");
        // No labels and no title. The link_ and your_ prefixes are mapped by a family rather than
        // by the rules, and with no title the directory is named after the host.
        page("/family", "<form><input name='link_url'><input name='link_title'><textarea name='link_desc'></textarea>"
                        "<input name='your_email'></form>");
        // No form here. The "Suggest a site" link is followed once, to /suggest, which has no form
        // either, so the outcome is NoForm.
        page("/noform", "<title>Blog</title><p>Nothing here</p><a href='/suggest'>Suggest a site</a>");
        page("/suggest", "<p>Closed for submissions.</p>");
        // A 404 makes the address Dead, with the detail "HTTP status 404".
        page("/gone", "Not found", 404);
        // A page that has a body but no form and reads as parked is also expected to be Dead.
        page("/parked", "<p>This domain is for sale!</p>");
        // The field names a, b and c say nothing. Only the url type, a placeholder and the
        // textarea hint at the fields, so the import keeps the entry but marks it NeedsReview.
        page("/review", "<form><input type='url' name='a'><input name='b' placeholder='Title'>"
                        "<textarea name='c'></textarea></form>");
        // Runs before routing for every request and counts its path. It returns Unhandled so that
        // the normal route still answers. The mutex is needed because the server's threads write
        // the map while the test reads it through Requests.
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_requests[request.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_server.Start();
    }

    std::vector<ListedAddress> List(const std::vector<std::string>& entries) const {
        std::vector<ListedAddress> list;
        for (const std::string& entry : entries) {
            const std::string text = entry.rfind("/", 0) == 0 ? m_server.Url(entry) : entry;
            list.push_back(ListedAddress{text, list.size() + 1});
        }
        return list;
    }

    // operator[] inserts a zero for a path never seen, so a page that was never fetched reads as 0
    // rather than failing.
    std::size_t Requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests[path];
    }

    test::TestHttpServer m_server;
    test::TempDir m_folder;
    // Guards m_requests, which the server threads and the test thread both touch.
    std::mutex m_mutex;
    std::map<std::string, std::size_t> m_requests;
};

TEST_F(ImportRun, DecidesEveryAddressAndWritesTheNewDirectories) {
    // "Listed One" makes /listed AlreadyKnown without a fetch, even though the known address has a
    // trailing slash. "Direct Links" is already taken by another site, so /direct has to get a
    // different name.
    KnownDirectories known;
    known.Add("Listed One", m_server.Url("/listed/"));
    known.Add("Direct Links", "http://elsewhere.example/");
    const FamilyStore families;
    // One page at a time: the names, given first come first, follow the list.
    ImportOptions serial;
    // With a single transfer the pages are fetched in list order, so the names handed out
    // first-come-first-served are the same on every run.
    serial.fetch.maxTransfers = 1;
    DirectoryImport run(List({"/direct", "/home", "/family", "/noform", "/gone", "/parked", "/review", "ftp://x.example/",
                              "/direct?again=1", "/listed", "/twin"}),
                        known, families, serial);
    std::vector<std::size_t> dones;
    // Called once per address. The test checks that total is always the list's size and collects
    // done, which must end at 11.
    run.SetProgress([&](std::size_t, const ImportResult&, std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 11u);
        dones.push_back(done);
    });
    const auto file = m_folder / "mydirdata.xml";
    run.SetWriter(OwnDirectoryWriter(file));
    const std::vector<ImportResult> results = run.Run();
    ASSERT_EQ(results.size(), 11u);
    EXPECT_EQ(dones.size(), 11u);
    EXPECT_EQ(dones.back(), 11u);

    struct Expected {
        ImportOutcome outcome;
        const char* directory;
    };
    const Expected expected[] = {
        {ImportOutcome::Added, "Direct Links (127.0.0.1)"}, // the name is taken
        {ImportOutcome::Added, "Home (Links)"},
        {ImportOutcome::Added, "127.0.0.1"}, // no title: the host
        {ImportOutcome::NoForm, ""},
        {ImportOutcome::Dead, ""},
        {ImportOutcome::Dead, ""},
        {ImportOutcome::NeedsReview, "127.0.0.1 (2)"},
        {ImportOutcome::NotAnAddress, ""},
        {ImportOutcome::AlreadyKnown, ""}, // the list named it before (the query does not count)
        {ImportOutcome::AlreadyKnown, "Listed One"},
        {ImportOutcome::Added, "Direct Links (2)"},
    };
    // Besides the outcome and the name, each result carries the 1-based line that List gave its
    // address.
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].outcome, expected[i].outcome) << i << " " << results[i].detail;
        EXPECT_EQ(results[i].directory, expected[i].directory) << i;
        EXPECT_EQ(results[i].line, i + 1);
    }
    EXPECT_EQ(results[1].submissionPage, m_server.Url("/add-your-site.php"));
    EXPECT_EQ(results[2].mapping.mappedBy, "family:link_ and your_ form");
    EXPECT_EQ(results[4].detail, "HTTP status 404");
    EXPECT_EQ(results[8].detail, "the list has it on line 1");
    EXPECT_EQ(Requests("/listed"), 0u) << "a known page is not fetched";
    EXPECT_EQ(Requests("/suggest"), 1u) << "the link that says suggest was followed";
    EXPECT_EQ(Requests("/about"), 0u);
    // Some addresses were not added, so the status is 1. The report test below shows 0 when the
    // only result is an added one.
    EXPECT_EQ(ImportExitStatus(results), 1);

    // The entries: the user's own directories, imported, the success text empty.
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    // An empty main database is loaded first, so the names read afterwards are only the user's own
    // directories from the file.
    database.LoadFromMemory("<r/>");
    ASSERT_EQ(database.LoadOwnFile(file.string()), CDirectoryDatabase::OwnFileState::Read);
    std::vector<std::string> names;
    database.GetDirectoryNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Direct Links (127.0.0.1)", "Home (Links)", "127.0.0.1",
                                               "127.0.0.1 (2)", "Direct Links (2)"}));
    // Entries that were just imported have no success text yet: they are flagged as awaiting one,
    // and their on-submit text is empty.
    EXPECT_TRUE(database.AwaitsSuccessText("Home (Links)"));
    EXPECT_EQ(database.GetDirectoryOnSubmit("Home (Links)"), "");
    EXPECT_EQ(database.GetDirectorySubmitPage("Home (Links)", "", ""), m_server.Url("/add-your-site.php"));
    std::vector<DirectoryItem> items;
    // The mapped fields keep the page's own names, with placeholder values: url is filled with
    // #url# and title with #title#.
    database.GetDirectoryItems("Home (Links)", "", "", items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "url");
    EXPECT_EQ(items[0].value, "#url#");
    EXPECT_EQ(items[1].value, "#title#");
    const std::string text = test::ReadFileBytes(file);
    EXPECT_NE(text.find("imported=\"family:link_ and your_ form\""), std::string::npos) << text;
    EXPECT_NE(text.find("review=\"yes\""), std::string::npos);
    // The directory that needs review keeps its doubts for the review bar;
    // ending the review takes both away and keeps the fields.
    const std::optional<ImportReview> review = PendingImportReview(database, file, results[6].directory);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->doubts, std::vector<std::string>{results[6].detail});
    EXPECT_NE(DescribeImportReview(*review).find(results[6].detail), std::string::npos);
    EXPECT_FALSE(PendingImportReview(database, file, "Home (Links)")) << "added surely: nothing to review";
    std::string endError;
    // Works on the file's text rather than on the database. It returns new text in which the named
    // directory has lost its review and reviewnote attributes. On failure it returns nothing and
    // leaves the reason in endError.
    const std::optional<std::string> ended = EndImportReviewText(text, results[6].directory, endError);
    ASSERT_TRUE(ended) << endError;
    EXPECT_EQ(ended->find(" review=\""), std::string::npos) << *ended;
    EXPECT_EQ(ended->find(" reviewnote=\""), std::string::npos) << *ended;
    // Counts the occurrences of "<item" by restarting each search one character past the last
    // match. An empty text gives 0.
    const auto itemCount = [](const std::string& xml) {
        std::size_t count = 0;
        for (std::size_t at = xml.find("<item"); at != std::string::npos; at = xml.find("<item", at + 1)) {
            ++count;
        }
        return count;
    };
    EXPECT_EQ(itemCount(*ended), itemCount(text)) << "only the marks go";
    EXPECT_NE(text.find("formfields=\"u t d e\""), std::string::npos);
    EXPECT_NE(text.find("importedfrom=\"" + m_server.Url("/home") + "\""), std::string::npos);
    EXPECT_TRUE(messages.Messages().empty());

    // A second run over the same list adds nothing.
    database.LoadOwnFile(file.string());
    DirectoryImport again(List({"/direct", "/home", "/family", "/review", "/twin"}),
                          KnownDirectories::FromDatabase(database), families);
    bool wrote = false;
    // The writer records whether it was ever called. The assignment yields true, so a call would
    // also count as a successful write. Since every address is already known, it must never be
    // called.
    again.SetWriter(
        [&](const std::vector<OwnDirectory>&, std::vector<std::string>&, std::string&) { return wrote = true; });
    const std::vector<ImportResult> second = again.Run();
    EXPECT_EQ(second.size(), 5u);
    for (const ImportResult& result : second) {
        EXPECT_EQ(result.outcome, ImportOutcome::AlreadyKnown) << result.listed;
    }
    EXPECT_FALSE(wrote);
}

TEST_F(ImportRun, ACancelledRunKeepsWhatItFinished) {
    // A page that answers only when the test says so.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    test::TestHttpServer slow;
    slow.Server().Get("/held", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        response.set_content(kRulesForm, "text/html");
    });
    slow.Start("127.0.0.2");
    const FamilyStore families;
    std::vector<ListedAddress> list = List({"/direct"});
    list.push_back(ListedAddress{slow.Url("/held"), 2});
    ImportOptions options;
    options.batch = 1; // each written, and so decided, at once
    DirectoryImport run(list, KnownDirectories{}, families, options);
    std::vector<OwnDirectory> written;
    run.SetWriter([&](const std::vector<OwnDirectory>& directories, std::vector<std::string>&, std::string&) {
        written.insert(written.end(), directories.begin(), directories.end());
        return true;
    });
    // The first address is decided once it is written; cancelling then leaves the held one.
    run.SetProgress([&](std::size_t index, const ImportResult&, std::size_t, std::size_t) {
        // Index 0 is /direct. Its result arrives while /held is still waiting for its answer, so
        // cancelling here leaves exactly one address undecided.
        if (index == 0) {
            run.Cancel();
        }
    });
    const std::vector<ImportResult> results = run.Run();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, ImportOutcome::Added);
    // The held address, still in flight when the run was cancelled, is reported as Cancelled. Only
    // the finished one reached the writer.
    EXPECT_EQ(results[1].outcome, ImportOutcome::Cancelled);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, "Direct Links");
}

TEST_F(ImportRun, AFailedWriteAddsNothingMoreAndSaysWhy) {
    const FamilyStore families;
    DirectoryImport run(List({"/direct", "/family"}), KnownDirectories{}, families);
    int writes = 0;
    // The writer always fails. Every row in the failing batch becomes Failed, with the writer's
    // error after "not added: ".
    run.SetWriter([&](const std::vector<OwnDirectory>&, std::vector<std::string>&, std::string& error) {
        ++writes;
        error = "Could not write mydirdata.xml: No space left on device.";
        return false;
    });
    const std::vector<ImportResult> results = run.Run();
    EXPECT_EQ(results.size(), 2u);
    for (const ImportResult& result : results) {
        EXPECT_EQ(result.outcome, ImportOutcome::Failed);
        EXPECT_EQ(result.detail, "not added: Could not write mydirdata.xml: No space left on device.");
    }
    // With the default batch both addresses went to one write, so a single failure marks both
    // rows.
    EXPECT_EQ(writes, 1) << "both went in one batch";

    // A damaged mydirdata.xml stops the import before it starts.
    test::WriteFileBytes(m_folder / "mydirdata.xml", "<r><directory");
    ImportSetup setup;
    std::string error;
    EXPECT_FALSE(PrepareImport(m_folder / "dirdata.xml", m_folder / "mydirdata.xml", m_folder / "families.xml", setup,
                               error));
    EXPECT_NE(error.find("mydirdata.xml cannot be read"), std::string::npos) << error;
}

// A page whose form the rules map, with the given head.
std::string FormPage(const std::string& head) {
    // Two labelled fields, a URL and a title, are enough for the rules to map the form. head goes
    // into <head> as given, so each test chooses its own title and meta tags.
    return "<html><head>" + head + "</head><body><form method='post'><label>Site URL <input name='u'></label>"
                                   "<label>Site title <input name='t'></label></form></body></html>";
}

// Joins times copies of text. A count of zero gives an empty string.
std::string Repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// The names of the user's own directories in the file, as the loader reads them.
std::vector<std::string> OwnNames(const std::filesystem::path& file) {
    // The file is loaded into an empty database, the same way the import test does it. A failed
    // load is recorded as a test failure, but the names found so far are still returned.
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    database.LoadFromMemory("<r/>");
    EXPECT_EQ(database.LoadOwnFile(file.string()), CDirectoryDatabase::OwnFileState::Read);
    std::vector<std::string> names;
    database.GetDirectoryNames(names);
    return names;
}

// Each page is decoded as a browser decodes it (a byte order mark, the
// header's charset, the page's meta, else UTF-8 or windows-1252), and its
// title becomes a name that is stored text: control characters as spaces,
// what cannot be decoded as U+FFFD, at most 80 bytes.
TEST_F(ImportRun, TitlesInEveryCharsetAndHostileTitlesReadBackRight) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string latin1 = "Caf\xE9 Liens";
    const std::string cafe = "Caf\xC3\xA9 Liens";
    const std::string cp1251 = "\xCA\xE0\xF2\xE0\xEB\xEE\xE3";
    const std::string cyrillic = "\xD0\x9A\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3"; // Каталог
    struct Case {
        const char* what;
        std::string contentType;
        std::string page;
        std::string name;
    };
    // Each case gives the Content-Type header, the page's bytes and the name it must turn into.
    // For the long title, "x" plus pairs of two bytes under an 80-byte limit keeps 1 + 39 × 2 = 79
    // bytes, because a fortieth pair would make 81 and the limit stops before splitting a
    // character.
    const Case cases[] = {
        {"Latin-1, the charset in the header only", "text/html; charset=ISO-8859-1",
         FormPage("<title>" + latin1 + "</title>"), cafe},
        {"windows-1252 in the header only", "text/html; charset=windows-1252",
         FormPage("<title>\x93Quoted\x94 \x80 Links</title>"), "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x82\xAC Links"},
        {"windows-1251 in <meta charset> only", "text/html",
         FormPage("<meta charset='windows-1251'><title>" + cp1251 + "</title>"), cyrillic},
        {"windows-1251 in http-equiv only", "text/html",
         FormPage("<meta http-equiv='Content-Type' content='text/html; charset=windows-1251'><title>" + cp1251 +
                  " 2</title>"),
         cyrillic + " 2"},
        {"the header and the meta disagree: the header counts", "text/html; charset=windows-1251",
         FormPage("<meta charset='iso-8859-1'><title>" + cp1251 + " 3</title>"), cyrillic + " 3"},
        {"nothing declared, Latin-1 bytes", "text/html", FormPage("<title>" + latin1 + " 2</title>"), cafe + " 2"},
        {"nothing declared, UTF-8 bytes", "text/html", FormPage("<title>" + cafe + " 3</title>"), cafe + " 3"},
        {"a UTF-8 byte order mark counts before the header", "text/html; charset=windows-1251",
         "\xEF\xBB\xBF" + FormPage("<title>" + cafe + " 4</title>"), cafe + " 4"},
        {"bytes that are not UTF-8 in a UTF-8 page", "text/html; charset=utf-8",
         FormPage("<title>Caf\xE9 \xFF Links</title>"), "Caf" + fffd + " " + fffd + " Links"},
        {"control characters in the title", "text/html; charset=utf-8",
         FormPage("<title>Bell\x07" "Escape\x1B[31mRed\xC2\x85" "End\x7F" "Del</title>"),
         "BellEscape(31mRed End Del"}, // the parser drops C0 controls from text; DEL and C1 reach the name
        {"a title longer than a name may be", "text/html; charset=utf-8",
         FormPage("<title>x" + Repeated("\xC3\xA9", 150) + "</title>"), "x" + Repeated("\xC3\xA9", 39)},
    };
    test::TestHttpServer sites;
    std::vector<ListedAddress> list;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string path = "/page" + std::to_string(i);
        // The handler holds c by reference into cases, which outlives both the server and the run.
        sites.Server().Get(path, [&c](const httplib::Request&, httplib::Response& response) {
            response.set_content(c.page, c.contentType.c_str());
        });
        // The text stays empty for now and is filled in after Start, in the loop below.
        list.push_back(ListedAddress{"", i + 1});
    }
    sites.Start();
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].text = sites.Url("/page" + std::to_string(i));
    }
    const FamilyStore families;
    DirectoryImport run(list, KnownDirectories{}, families);
    const auto file = m_folder / "mydirdata.xml";
    run.SetWriter(OwnDirectoryWriter(file));
    const std::vector<ImportResult> results = run.Run();
    ASSERT_EQ(results.size(), std::size(cases));
    const std::vector<std::string> names = OwnNames(file);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(results[i].outcome, ImportOutcome::Added) << results[i].detail;
        EXPECT_EQ(results[i].directory, cases[i].name);
        // Each name must also be read back from the written file, not just appear in the run's
        // results.
        EXPECT_NE(std::find(names.begin(), names.end(), cases[i].name), names.end()) << "read back from the file";
    }
}

// One page that cannot be written costs its own row only: the rest of its
// batch and every later batch are written, and so is a batch after one whose
// write failed; a second run adds what the failed write left out.
TEST_F(ImportRun, EveryFifthPageHostileAndTheOthersAreImported) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The hostile pages go at rows 4, 9, 14 and 19, in this order: i / 5 picks entries 0 to 3 for
    // each i where i % 5 == 4.
    std::vector<std::string> hostile = {
        // A field name with a C1 control, which the file does not take.
        "<title>Hostile C1</title><form><label>Site URL <input name='u'></label>"
        "<label>Site title <input name='t\xC2\x85'></label></form>",
        // A field name and a title with C0 controls.
        "<title>Hostile\x01\x02 C0</title><form><label>Site URL <input name='u\x01'></label>"
        "<label>Site title <input name='t\x1B'></label></form>",
        // A title that is not UTF-8 in a page that says it is.
        "<meta charset='utf-8'><title>Hostile \xE9\xFF\xFE bytes</title>" + FormPage(""),
        // A form of 10,000 fields.
        "<title>Hostile wide</title><form><input name='url'><input name='title'>" +
            [] {
                std::string fields;
                for (int i = 0; i < 10000; ++i) {
                    fields += "<input name='f" + std::to_string(i) + "'>";
                }
                return fields;
            }() +
            "</form>",
    };
    test::TestHttpServer sites;
    std::vector<ListedAddress> list;
    std::vector<std::string> pages;
    for (std::size_t i = 0; i < 20; ++i) {
        pages.push_back(i % 5 == 4 ? hostile[i / 5] : FormPage("<title>Site " + std::to_string(i) + "</title>"));
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string& page = pages[i];
        // The handler holds page by reference into pages, which is not resized after this point,
        // so the references stay valid for the whole run.
        sites.Server().Get("/site" + std::to_string(i), [&page](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, "text/html");
        });
    }
    sites.Start();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        list.push_back(ListedAddress{sites.Url("/site" + std::to_string(i)), i + 1});
    }
    const FamilyStore families;
    ImportOptions options;
    // Batches of three with two transfers at a time. The 20 rows go to several writes, and a
    // failure costs at most one batch.
    options.batch = 3;
    options.fetch.maxTransfers = 2;
    const auto file = m_folder / "mydirdata.xml";
    // The batch with "Site 7" meets a full disk once.
    bool full = true;
    // The real writer, wrapped so that one chosen batch can fail before the file is touched.
    const DirectoryImport::Writer writer = OwnDirectoryWriter(file);
    DirectoryImport run(list, KnownDirectories{}, families, options);
    run.SetWriter([&](const std::vector<OwnDirectory>& directories, std::vector<std::string>& refused,
                      std::string& error) {
        const bool seven = std::any_of(directories.begin(), directories.end(),
                                       [](const OwnDirectory& d) { return d.name == "Site 7"; });
        // std::exchange returns true only the first time and sets full to false. So only the first
        // batch holding "Site 7" fails, and any later call writes through the real writer, which
        // may list the rows it refuses in refused.
        if (seven && std::exchange(full, false)) {
            error = "Could not write mydirdata.xml: No space left on device.";
            return false;
        }
        return writer(directories, refused, error);
    });
    const std::vector<ImportResult> results = run.Run();
    ASSERT_EQ(results.size(), pages.size());
    // full is false, which shows the failing branch actually ran.
    EXPECT_FALSE(full);
    std::size_t failedWrites = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(results[i].listed);
        const ImportResult& result = results[i];
        // An empty result from RefuseStorableText means the text may be stored. Every row's name
        // and detail, even for the hostile pages, must pass that check.
        EXPECT_EQ(RefuseStorableText(result.directory + result.detail), "") << "the row is stored text";
        // Rows 4 and 9 end as Failed either way: the writer refuses their field names, or their
        // batch met the full disk first.
        if (i == 4 || i == 9) {
            // Refused below, unless its batch met the full disk first.
            EXPECT_EQ(result.outcome, ImportOutcome::Failed);
        } else if (result.outcome == ImportOutcome::Failed) {
            EXPECT_NE(result.detail.find("No space left on device"), std::string::npos) << result.detail;
            ++failedWrites;
        } else {
            EXPECT_EQ(result.outcome, ImportOutcome::Added) << result.detail;
        }
    }
    // The title's three bytes that the page's declared UTF-8 cannot decode each become one U+FFFD.
    EXPECT_EQ(results[14].directory, "Hostile " + fffd + fffd + fffd + " bytes");
    EXPECT_GE(failedWrites, 1u);
    // Only the one batch with "Site 7" failed, so between 1 and options.batch rows lost their
    // write.
    EXPECT_LE(failedWrites, options.batch);
    // The file holds every row except the 2 refused ones and those in the failed batch. For
    // example, with 3 failed, 20 − 2 − 3 = 15 names.
    EXPECT_EQ(OwnNames(file).size(), results.size() - 2 - failedWrites);

    // A second run adds what the failed write left out, and refuses the hostile page again.
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    database.LoadFromMemory("<r/>");
    ASSERT_EQ(database.LoadOwnFile(file.string()), CDirectoryDatabase::OwnFileState::Read);
    DirectoryImport again(list, KnownDirectories::FromDatabase(database), families, options);
    again.SetWriter(OwnDirectoryWriter(file));
    const std::vector<ImportResult> second = again.Run();
    for (std::size_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(second[i].listed);
        if (i == 4 || i == 9) {
            // The parser keeps control characters in attributes: the fill could
            // not find the field by another name, so the entry is refused.
            EXPECT_EQ(second[i].outcome, ImportOutcome::Failed);
            EXPECT_NE(second[i].detail.find("field name"), std::string::npos) << second[i].detail;
            EXPECT_NE(second[i].detail.find(i == 4 ? "U+0085" : "U+0001"), std::string::npos) << second[i].detail;
            // When a row's first failure was a refusal rather than the full disk, the second run
            // must give the same detail, word for word.
            if (results[i].detail.find("No space") == std::string::npos) {
                EXPECT_EQ(results[i].detail, second[i].detail);
            }
        } else if (results[i].outcome == ImportOutcome::Failed) {
            // Rows that only lost their write the first time now go in, as Added or as
            // NeedsReview.
            EXPECT_TRUE(second[i].outcome == ImportOutcome::Added || second[i].outcome == ImportOutcome::NeedsReview)
                << second[i].detail;
        } else {
            EXPECT_EQ(second[i].outcome, ImportOutcome::AlreadyKnown) << second[i].detail;
        }
    }
    const std::vector<std::string> names = OwnNames(file);
    // After the second run, every row but the two refused ones is in the file: 18 names.
    EXPECT_EQ(names.size(), results.size() - 2);
    for (std::size_t i = 0; i < 20; ++i) {
        if (i % 5 != 4) {
            const std::string name = "Site " + std::to_string(i);
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
    }
}

TEST(ImportAddresses, KeysAndLinks) {
    const std::pair<const char*, const char*> keys[] = {
        {"http://www.Directory.example/add/", "directory.example/add"},
        {"https://directory.example/add?cat=1#top", "directory.example/add"},
        {"http://directory.example:80/add", "directory.example/add"},
        {"http://directory.example:8080/add", "directory.example:8080/add"},
        {"http://directory.example", "directory.example"},
        {"http://directory.example./Add", "directory.example/Add"},
        {"ftp://directory.example/", ""},
        {"not an address", ""},
    };
    for (const auto& [address, key] : keys) {
        EXPECT_EQ(DirectoryAddressKey(address), key) << address;
    }
    EXPECT_EQ(SiteKey("https://www.a.example:444/x"), "a.example:444");

    struct Link {
        const char* page;
        const char* href;
        const char* resolved; // "" for none
    };
    // Links are resolved against the page. The fragment is dropped, and surrounding whitespace and
    // the embedded newline are removed. javascript:, mailto:, a fragment alone and an empty href
    // resolve to nothing.
    const Link links[] = {
        {"http://a.example/dir/index.php", "submit.php", "http://a.example/dir/submit.php"},
        {"http://a.example/dir/", "../add.html#form", "http://a.example/add.html"},
        {"http://a.example/dir/", "  /add\n.php ", "http://a.example/add.php"},
        {"http://a.example/", "//b.example/x", "http://b.example/x"},
        {"http://a.example/", "?page=add", "http://a.example/?page=add"},
        {"http://a.example/", "javascript:add()", ""},
        {"http://a.example/", "mailto:x@a.example", ""},
        {"http://a.example/", "#top", ""},
        {"http://a.example/", "", ""},
    };
    for (const Link& link : links) {
        // value_or("") turns "no link" into the empty string that the table uses.
        EXPECT_EQ(ResolveLink(link.page, link.href).value_or(""), link.resolved) << link.href;
    }
}

TEST(ImportReport, PrintsOneLinePerAddressAndTheCounts) {
    std::vector<ImportResult> results(3);
    results[0].listed = "http://a.example/";
    results[0].outcome = ImportOutcome::Added;
    results[0].directory = "A";
    results[0].detail = "rules";
    results[0].mapping.fields.push_back(MappedField{"u", 0, "#url#", 0.95, "type url"});
    results[1].listed = "b.example";
    results[1].outcome = ImportOutcome::Dead;
    results[1].detail = "HTTP status 410";
    results[2].listed = "\"quoted\"";
    results[2].outcome = ImportOutcome::NotAnAddress;
    // Each line pads the outcome to 16 characters ("added" plus 11 spaces), then gives the
    // address, the quoted directory and the detail in parentheses, separated by two spaces,
    // leaving out the parts that are empty. The last line gives the added count and then the other
    // outcomes that occurred.
    EXPECT_EQ(FormatImportText(results),
              "added           http://a.example/  \"A\"  (rules)\n"
              "dead            b.example  (HTTP status 410)\n"
              "not an address  \"quoted\"\n"
              "1 of 3 addresses added; 1 dead, 1 not an address\n");
    const std::string json = FormatImportJson(results);
    EXPECT_NE(json.find("\"fields\":[{\"name\":\"u\",\"index\":0,\"value\":\"#url#\",\"confidence\":0.95"),
              std::string::npos)
        << json;
    // Quotes in the listed text are escaped in the JSON.
    EXPECT_NE(json.find("\"listed\":\"\\\"quoted\\\"\""), std::string::npos) << json;
    // The counts name every outcome, even one that did not occur, such as "needs review": 0.
    EXPECT_NE(json.find("\"counts\":{\"added\":1,\"needs review\":0"), std::string::npos);
    EXPECT_EQ(ImportExitStatus(results), 1);

    // The results window's export: one row per address, quoted and formula-safe as every export.
    results[1].directory = "=HYPERLINK(\"x\")";
    // Rows end in CRLF. Line is 0 because these results were built by hand and never given one.
    EXPECT_EQ(FormatImportCsv(results),
              "Address,Line,Outcome,Directory,Submission page,Mapped by,Details\r\n"
              "http://a.example/,0,added,A,,,rules\r\n"
              "b.example,0,dead,\"'=HYPERLINK(\"\"x\"\")\",,,HTTP status 410\r\n"
              "\"\"\"quoted\"\"\",0,not an address,,,,\r\n");
    results.resize(1);
    // With only an added result left, the exit status is 0.
    EXPECT_EQ(ImportExitStatus(results), 0);
}

} // namespace
} // namespace vantorel
