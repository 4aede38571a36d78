/*
 * Runs the page check end to end against pages served on 127.0.0.1. RunPageChecks fetches each
 * target and judges its status, failure kind, HTTP status and the fill-plan items the page lacks;
 * it must also cut off slow, endless and oversized answers, send at most two requests at once to
 * one host, and stop on cancel. BuildPageCheckTargets resolves addresses from a directory database
 * and a profile, and the Format functions render results as a table, CSV and JSON. The server's
 * handlers share a mutex and condition variable with the test thread, and the test decides when
 * the held handlers may answer.
 */
#include "checks/PageCheck.h"

#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantorel {
namespace {

// Two inputs share the name email, so plan item {"email", 1} finds the second; the plan item
// {"email", 2} added in the first test finds no third and is reported as "email[2] (only 2)".
const char kFormPage[] = R"(<html><body><form action="/add" method="post">
<input name="url"><input name="title"><textarea name="desc"></textarea>
<input name="email"><input name="email"></form></body></html>)";

// A site of submission pages in every state the check tells apart. Slow
// answers wait on `release`, so the fixture ends them before stopping.
class PageCheckSite : public testing::Test {
protected:
    void SetUp() override {
        httplib::Server& server = m_server.Server();
        server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kFormPage, "text/html");
        });
        // Title is the only plan item this form lacks, so the expected missing list is just
        // "title".
        server.Get("/lost-field", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<form><input name="url"><textarea name="desc"></textarea>
                <input name="email"><input name="email"></form>)",
                                 "text/html");
        });
        // The test expects only "desc" missing here: an id counts as a field's name, the second
        // email is found through its id, and the div is not a field.
        server.Get("/by-id", [](const httplib::Request&, httplib::Response& response) {
            // "title" only as an id, on a text area; a div's name attribute names nothing.
            response.set_content(R"(<form><input name="url"><textarea id="title"></textarea>
                <div name="desc"></div><input name="email"><input id="email"></form>)",
                                 "text/html");
        });
        server.Get("/no-form", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><p>Submissions are closed for now.</p></body></html>", "text/html");
        });
        // This page has a form, yet the parked sign decides: the result is Dead with no fetch
        // failure, and parkedSign holds the phrase in lower case.
        server.Get("/parked", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><h1>This Domain Is For Sale</h1><form><input name=\"q\"></form>"
                                 "</body></html>",
                                 "text/html");
        });
        // A 404 with a valid form in its body is still Dead with an Http failure; its missing
        // items are not compared, because the fetch failed.
        server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content(kFormPage, "text/html");
        });
        server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("oops", "text/plain");
        });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/ok");
        });
        // Redirects to itself without end, so the check gives up with a Redirects failure while
        // the last status seen is 302.
        server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        server.Get("/huge", [this](const httplib::Request&, httplib::Response& response) {
            // 100 MB, made as it is sent: a form at the start, then filler.
            constexpr std::size_t kSize = 100u * 1024 * 1024;
            // The body is made chunk by chunk as the client reads it, so if the client stops
            // reading early, the rest is never built; m_hugeSent counts what was made.
            response.set_content_provider(kSize, "text/html",
                                          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              std::string chunk(std::min<std::size_t>(length, 64 * 1024), ' ');
                                              if (offset == 0) {
                                                  // Only the first chunk carries the form; sizeof
                                                  // minus one leaves out the string's terminating
                                                  // zero.
                                                  chunk.replace(0, sizeof kFormPage - 1, kFormPage);
                                              }
                                              m_hugeSent += chunk.size();
                                              return sink.write(chunk.data(), chunk.size());
                                          });
        });
        // Counts the arrival so that a test can wait for requests to be in flight; the 30 s wait
        // is far past ShortOptions' 2 s limits, so the client gives up first.
        server.Get("/stalled", [this](const httplib::Request&, httplib::Response& response) {
            Arrived();
            WaitForRelease(std::chrono::seconds(30));
            response.set_content(kFormPage, "text/html");
        });
        server.Get("/drip", [this](const httplib::Request&, httplib::Response& response) {
            // The gap between bytes (1 s) never reaches the 2000 ms of ShortOptions, so only a
            // limit on the whole transfer can end it before 60 bytes, which is what the test
            // expects.
            response.set_chunked_content_provider("text/html", [this](std::size_t offset, httplib::DataSink& sink) {
                // One byte a second, for at most a minute.
                if (offset >= 60 || WaitForRelease(std::chrono::seconds(1))) {
                    sink.done();
                    return true;
                }
                return sink.write("<", 1);
            });
        });
        server.Get("/busy", [this](const httplib::Request&, httplib::Response& response) {
            // Held until the test lets one page go, so that the pages in
            // flight are counted when the check has sent all it may.
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Records the highest number of simultaneous /busy requests, which
                // AtMostTwoTransfersGoToOneHost expects to be exactly 2.
                m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
                m_signal.notify_all();
                // Waits for a token from the test or for Release; after Release no token is taken,
                // so every held request answers.
                m_signal.wait_for(lock, std::chrono::seconds(30), [this] { return m_busyLetGo > 0 || m_released; });
                if (m_busyLetGo > 0) {
                    --m_busyLetGo;
                }
                // Leaving the in-flight count and raising the served count together lets the test
                // see a consistent pair when it wakes.
                --m_inFlight;
                ++m_busyServed;
                m_signal.notify_all();
            }
            response.set_content(kFormPage, "text/html");
        });
        m_server.Start();
    }

    // Release comes first: a handler still waiting on the condition variable would otherwise hold
    // a server thread for up to 30 s while Stop waits.
    void TearDown() override {
        Release();
        m_server.Stop();
    }

    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_signal.notify_all();
    }
    void Arrived() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_signal.notify_all();
    }
    // True when released, false when the time passed first.
    bool WaitForRelease(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_signal.wait_for(lock, timeout, [this] { return m_released; });
    }
    bool WaitForArrivals(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_signal.wait_for(lock, std::chrono::seconds(20), [&] { return m_arrived >= count; });
    }

    // The plan's middle number is the index among same-named fields, so email with index 1 means
    // the page's second email field.
    PageCheckTarget Target(const std::string& path) {
        PageCheckTarget target;
        target.directory = path;
        target.address = m_server.Url(path);
        target.plan = {{"url", 0, "u"}, {"title", 0, "t"}, {"desc", 0, "d"}, {"email", 1, "e"}};
        return target;
    }

    // Only the timeouts change; maxBytes keeps its default, which SlowAndHugePagesAreCutOff
    // compares against.
    static PageCheckOptions ShortOptions() {
        PageCheckOptions options;
        options.connectTimeout = std::chrono::milliseconds(2000);
        options.transferTimeout = std::chrono::milliseconds(2000);
        return options;
    }

    test::TestHttpServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    // Once set it stays true, so every later wait ends at once.
    bool m_released = false;
    int m_arrived = 0;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    int m_busyLetGo = 0;  // pages of /busy the test has let go and none has taken yet
    int m_busyServed = 0; // pages of /busy answered
    std::atomic<std::size_t> m_hugeSent{0};
};

TEST_F(PageCheckSite, EachPageGetsItsStatusAndItsReasons) {
    // The port of a server that has left its scope; the test expects a Connection failure when
    // dialling it.
    int refusedPort = 0;
    {
        test::TestHttpServer closed;
        closed.Start();
        refusedPort = closed.Port();
    }
    std::vector<PageCheckTarget> targets = {Target("/ok"),      Target("/lost-field"), Target("/by-id"),
                                            Target("/no-form"), Target("/parked"),     Target("/missing"),
                                            Target("/broken"),  Target("/moved"),      Target("/loop"),
                                            Target("/ok"),      Target("/ok"),         Target("/ok")};
    targets[9].address = "http://127.0.0.1:" + std::to_string(refusedPort) + "/";
    // The .invalid domain is reserved never to resolve, so this target yields a Dns failure whose
    // detail names the host.
    targets[10].address = "http://directory.invalid/submit";
    // Adds a third email field to the plan when the page has two, so only this item is missing.
    targets[11].plan.push_back({"email", 2, "e"});
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    PageCheckOptions options = ShortOptions();
    // Called once per finished target with (done, total); the test expects 12 calls ending at (12,
    // 12).
    options.onProgress = [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); };

    const std::vector<PageCheckResult> results = RunPageChecks(targets, options);

    ASSERT_EQ(results.size(), targets.size());
    struct Expected {
        PageStatus status;
        FetchFailure failure;
        long httpStatus;
        const char* missing;
    };
    const Expected expected[] = {
        {PageStatus::Ok, FetchFailure::None, 200, ""},
        {PageStatus::FieldsMissing, FetchFailure::None, 200, "title"},
        {PageStatus::FieldsMissing, FetchFailure::None, 200, "desc"},
        {PageStatus::NoForm, FetchFailure::None, 200, "url,title,desc,email[1]"},
        {PageStatus::Dead, FetchFailure::None, 200, "url,title,desc,email[1]"},
        {PageStatus::Dead, FetchFailure::Http, 404, ""},
        {PageStatus::Dead, FetchFailure::Http, 500, ""},
        {PageStatus::Ok, FetchFailure::None, 200, ""},
        {PageStatus::Dead, FetchFailure::Redirects, 302, ""},
        {PageStatus::Dead, FetchFailure::Connection, 0, ""},
        {PageStatus::Dead, FetchFailure::Dns, 0, ""},
        {PageStatus::FieldsMissing, FetchFailure::None, 200, "email[2] (only 2)"},
    };
    for (std::size_t i = 0; i < results.size(); ++i) {
        const PageCheckResult& result = results[i];
        SCOPED_TRACE(targets[i].address + ": " + PageCheckSummary(result));
        EXPECT_EQ(result.directory, targets[i].directory);
        EXPECT_EQ(result.status, expected[i].status);
        EXPECT_EQ(result.failure, expected[i].failure);
        EXPECT_EQ(result.httpStatus, expected[i].httpStatus);
        std::string missing;
        // Items are joined with commas; an index shows as [n] only when it is not zero, e.g.
        // "email[1]".
        for (const std::string& item : result.MissingItems()) {
            missing += (missing.empty() ? "" : ",") + item;
        }
        if (expected[i].failure == FetchFailure::None) {
            EXPECT_EQ(missing, expected[i].missing);
        }
    }
    EXPECT_EQ(results[4].page.parkedSign, "this domain is for sale");
    EXPECT_EQ(results[7].redirects, 1);
    EXPECT_EQ(results[7].finalUrl, m_server.Url("/ok"));
    EXPECT_NE(results[10].detail.find(".invalid"), std::string::npos);
    // Progress counts up to the total, once per directory.
    ASSERT_EQ(progress.size(), targets.size());
    EXPECT_EQ(progress.back(), std::make_pair(targets.size(), targets.size()));
    // One is expected while any result is not Ok; the pair of Ok results (the plain page and the
    // redirect to it) gives 0.
    EXPECT_EQ(PageChecksExitStatus(results), 1);
    EXPECT_EQ(PageChecksExitStatus({results[0], results[7]}), 0);
}

TEST_F(PageCheckSite, SlowAndHugePagesAreCutOff) {
    const std::vector<PageCheckTarget> targets = {Target("/stalled"), Target("/drip"), Target("/huge")};
    const std::vector<PageCheckResult> results = RunPageChecks(targets, ShortOptions());
    EXPECT_EQ(results[0].failure, FetchFailure::Timeout) << PageCheckSummary(results[0]);
    EXPECT_EQ(results[1].failure, FetchFailure::Timeout) << PageCheckSummary(results[1]);
    EXPECT_LT(results[1].bytes, 60u);
    // Only the cap is read; the form at its start is judged.
    EXPECT_EQ(results[2].status, PageStatus::Ok) << PageCheckSummary(results[2]);
    EXPECT_TRUE(results[2].truncated);
    // Bytes stop at the cap, yet the page counts as Ok because the form lies within it.
    EXPECT_EQ(results[2].bytes, PageCheckOptions{}.maxBytes);
    Release();
    // Stopping the server first makes m_hugeSent final, so the comparison shows the server stopped
    // building the body well short of 100 MB.
    m_server.Stop();
    EXPECT_LT(m_hugeSent.load(), 100u * 1024 * 1024);
}

TEST_F(PageCheckSite, AtMostTwoTransfersGoToOneHost) {
    constexpr int kPages = 6;
    const std::vector<PageCheckTarget> targets(kPages, Target("/busy"));
    std::vector<PageCheckResult> results;
    // RunPageChecks blocks while the server holds pages, so it runs on its own thread and the test
    // thread lets pages go.
    std::thread worker([&] { results = RunPageChecks(targets, PageCheckOptions()); });
    // Each time the server holds as many pages as the check may send at once
    // (two, then the last one), it lets one go, and only then. A third page
    // sent at once would be counted before the server lets any go.
    for (int served = 0; served < kPages; ++served) {
        // Two while at least two pages remain, then one: for six pages the loop waits for
        // 2,2,2,2,2,1.
        const int atOnce = std::min(2, kPages - served);
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waiting also for the served count to equal the loop count makes each round start only
        // after the previous token was used.
        const bool seen = m_signal.wait_for(lock, std::chrono::seconds(20),
                                            [&] { return m_busyServed == served && m_inFlight >= atOnce; });
        EXPECT_TRUE(seen) << served << " served, " << m_inFlight << " in flight, " << atOnce << " expected";
        if (!seen) {
            break;
        }
        ++m_busyLetGo;
        m_signal.notify_all();
    }
    // Frees anything still held if the loop broke early, so join cannot hang.
    Release();
    worker.join();
    ASSERT_EQ(results.size(), targets.size());
    for (const PageCheckResult& result : results) {
        EXPECT_EQ(result.status, PageStatus::Ok) << PageCheckSummary(result);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_EQ(m_maxInFlight, 2);
    EXPECT_EQ(m_busyServed, kPages);
}

TEST_F(PageCheckSite, CancelStopsEveryTransfer) {
    const std::vector<PageCheckTarget> targets(5, Target("/stalled"));
    std::atomic<bool> cancel{false};
    PageCheckOptions options;
    options.cancel = &cancel;
    std::vector<PageCheckResult> results;
    std::thread worker([&] { results = RunPageChecks(targets, options); });
    // With two requests per host, two arrivals mean the check has sent all it may; the three
    // unsent targets must also come back Cancelled.
    ASSERT_TRUE(WaitForArrivals(2));
    cancel = true;
    worker.join();
    ASSERT_EQ(results.size(), targets.size());
    for (const PageCheckResult& result : results) {
        EXPECT_EQ(result.failure, FetchFailure::Cancelled);
    }
}

TEST(PageCheckTargets, ResolveAddressesAsChoosingTheDirectoryWould) {
    // A's variable has a category match and a fallback without category; B's has only the category
    // match, so with no category it cannot resolve.
    const std::string xml = R"(<r>
<directory name="A" submiturl="http://a.example/%s%/add" onsubmit="T">
  <variable name="%s%"><cond category="Arts" value="arts"/><cond value="general"/></variable>
  <item name="url" value="#url#"/><item name="email" index="1" value="#email#"/>
</directory>
<directory name="B" submiturl="http://b.example/%t%" onsubmit="T">
  <variable name="%t%"><cond category="Arts" value="arts"/></variable>
</directory>
</r>)";
    MessageCollector messages;
    CDirectoryDatabase database(messages);
    ASSERT_TRUE(database.LoadFromMemory(xml));

    const std::vector<PageCheckTarget> none = BuildPageCheckTargets(database, CProfile(), messages);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].address, "http://a.example/general/add");
    EXPECT_EQ(none[0].plan, (FillPlan{{"url", 0, ""}, {"email", 1, ""}}));
    EXPECT_TRUE(none[0].notes.empty());
    // An unresolved variable leaves the address as written and adds a note rather than dropping
    // the directory.
    EXPECT_EQ(none[1].address, "http://b.example/%t%");
    EXPECT_EQ(none[1].notes, std::vector<std::string>({"error on variable: %t%"}));

    CProfile arts;
    arts.m_strCategory = "Arts";
    const std::vector<PageCheckTarget> forArts = BuildPageCheckTargets(database, arts, messages);
    EXPECT_EQ(forArts[0].address, "http://a.example/arts/add");
    EXPECT_EQ(forArts[1].address, "http://b.example/arts");
}

TEST(PageCheckReport, TableJsonAndCsvCarryEveryDirectory) {
    PageCheckResult ok;
    ok.directory = "Plain, \"quoted\"";
    ok.address = "http://a/";
    ok.status = PageStatus::Ok;
    ok.httpStatus = 200;
    PageCheckResult dead;
    dead.directory = "Gone";
    dead.failure = FetchFailure::Dns;
    dead.detail = "Could not resolve host";
    const std::vector<PageCheckResult> results = {ok, dead};
    const std::string table = FormatPageChecksTable(results);
    // Columns are padded to fixed widths, so the test searches for whole padded lines.
    EXPECT_NE(table.find("ok              Plain, \"quoted\"  HTTP 200\n"), std::string::npos) << table;
    EXPECT_NE(table.find("dead            Gone             dns: Could not resolve host\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("1 of 2 directories ok"), std::string::npos);
    const std::string csv = FormatPageChecksCsv(results);
    // The first name holds a comma and quotes, so it is quoted with its quotes doubled; the dead
    // row has no address and HTTP status 0.
    EXPECT_EQ(csv, "Directory,Status,Address,Final address,HTTP status,Details\r\n"
                   "\"Plain, \"\"quoted\"\"\",ok,http://a/,,200,HTTP 200\r\n"
                   "Gone,dead,,,0,dns: Could not resolve host\r\n");
    const std::string json = FormatPageChecksJson(results);
    EXPECT_NE(json.find("\"name\":\"Plain, \\\"quoted\\\"\""), std::string::npos) << json;
    // Every status has a count in the JSON, zero counts included.
    EXPECT_NE(json.find("\"counts\":{\"ok\":1,\"fields missing\":0,\"no form\":0,\"dead\":1}"), std::string::npos);
}

// The page-check CSV writes each field as the history export does: a field a
// spreadsheet would run as a formula is shown as text, and bytes that are
// not UTF-8 become U+FFFD.
TEST(PageCheckReport, TheCsvNeverRunsAFormulaAndIsUtf8) {
    PageCheckResult hostile;
    hostile.directory = "=HYPERLINK(\"http://evil.example/\",\"Click\")";
    hostile.address = "+cmd|' /C calc'!A0";
    hostile.finalUrl = "@SUM(1)";
    hostile.status = PageStatus::Ok;
    hostile.httpStatus = 200;
    hostile.detail = "-2+3 Caf\xE9";
    const std::string csv = FormatPageChecksCsv({hostile});
    // The directory, address and final URL begin with =, + and @ and get an apostrophe; the detail
    // begins with "HTTP 200; ", so its minus is not leading, and the lone byte E9 becomes EF BF
    // BD.
    EXPECT_EQ(csv, "Directory,Status,Address,Final address,HTTP status,Details\r\n"
                   "\"'=HYPERLINK(\"\"http://evil.example/\"\",\"\"Click\"\")\",ok,'+cmd|' /C calc'!A0,'@SUM(1),200,"
                   "HTTP 200; -2+3 Caf\xEF\xBF\xBD\r\n");
}

} // namespace
} // namespace vantorel
