/*
 * Runs RunListingChecks against a local HTTP server. It covers how a listing page is classified:
 * whether a link to the site is there, its rel, the page's robots and canonical tags, HTTP errors
 * and redirects. It also covers the search from a site root through category pages, cancellation,
 * and the text, JSON and CSV reports with their exit status. SetUp registers every route before
 * starting the server, including /held, which blocks until m_released is set under m_mutex.
 * TearDown sets m_released before stopping the server, so a waiting handler is woken and can
 * finish.
 */
#include "listings/ListingCheck.h"

#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantorel {
namespace {

const char kSite[] = "http://www.example.com/";

std::string Page(const std::string& body) {
    return "<html><head><title>Listing</title></head><body>" + body + "</body></html>";
}

// A directory site with listing pages in every state the check tells apart,
// and site roots whose category pages hold (or do not hold) the link.
class ListingSite : public testing::Test {
protected:
    void SetUp() override {
        httplib::Server& server = m_server.Server();
        // html and status are captured by value because the handler runs on the server's thread
        // long after serve has returned.
        auto serve = [&server](const char* path, std::string html, int status = 200) {
            server.Get(path, [html, status](const httplib::Request&, httplib::Response& response) {
                response.status = status;
                response.set_content(html, "text/html");
            });
        };
        serve("/followed", Page(R"(<a href="http://www.example.com/">Example</a>)"));
        serve("/nofollow", Page(R"(<a rel="nofollow" href="http://www.example.com/">Example</a>)"));
        // The site's address, URL-encoded in an out.php parameter, counts as a link through a
        // redirect.
        serve("/redirect", Page(R"(<a href="/out.php?url=http%3A%2F%2Fwww.example.com%2F">Example</a>)"));
        serve("/twin", Page(R"(<a href="https://example.com/about">Example</a>)"));
        // The robots meta sets both noindex and nofollow on the result while the link itself stays
        // follow; the relative canonical resolves against the server's address.
        serve("/noindex",
              "<html><head><meta name=\"robots\" content=\"noindex,nofollow\">"
              "<link rel=\"canonical\" href=\"/listing/canonical\"></head><body>"
              "<a href=\"http://example.com/\">Example</a></body></html>");
        serve("/nolink", Page(R"(<a href="http://example.org/">Someone else</a><a href="/about">About</a>)"));
        serve("/gone", Page("No such listing"), 404);
        serve("/broken", Page("Server error"), 500);
        // The /moved row stays Live, with its listing address still /moved and one page counted.
        server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/followed");
        });
        // A listing page the server holds back until the test lets it go.
        server.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            // Counts the arrival and wakes the test, then waits up to 30 seconds. The predicate
            // also covers a release that came before the wait and spurious wakeups.
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_heldArrived;
            m_signal.notify_all();
            m_signal.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
            response.set_content(Page(R"(<a href="http://www.example.com/">Example</a>)"), "text/html");
        });
        m_server.Start();
    }

    // The lock is released at the end of the inner block, before Stop, so the woken /held handler
    // can take it again and answer.
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
            m_signal.notify_all();
        }
        m_server.Stop();
    }

    // Target named as given, with its listing page on the local server and a fixed submit address
    // there.
    ListingTarget Listing(const std::string& name, const std::string& path) {
        ListingTarget target;
        target.directory = name;
        target.listingAddress = m_server.Url(path);
        target.submitAddress = m_server.Url("/submit.php");
        return target;
    }

    test::TestHttpServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    // Arrivals at /held and the release flag; both are read and written only under m_mutex and
    // signalled through m_signal.
    int m_heldArrived = 0;
    bool m_released = false;
};

TEST_F(ListingSite, ListingPagesTellLiveRelsRobotsAndMissingListings) {
    const struct {
        const char* path;
        ListingStatus status;
        const char* rels;
        bool noindex;
        bool nofollow;
        const char* detail;
    } cases[] = {
        {"/followed", ListingStatus::Live, "follow", false, false, ""},
        {"/nofollow", ListingStatus::Live, "nofollow", false, false, ""},
        {"/redirect", ListingStatus::Live, "follow (through a redirect)", false, false, ""},
        {"/twin", ListingStatus::Live, "follow", false, false, ""},
        {"/noindex", ListingStatus::Live, "follow", true, true, ""},
        {"/nolink", ListingStatus::NotFound, "", false, false, ""},
        {"/gone", ListingStatus::NotFound, "", false, false, "HTTP status 404"},
        {"/broken", ListingStatus::Unknown, "", false, false, "HTTP status 500"},
        {"/moved", ListingStatus::Live, "follow", false, false, ""},
    };
    std::vector<ListingTarget> targets;
    for (const auto& c : cases) {
        // The directory name is set to the path, so each result can be matched with its row.
        targets.push_back(Listing(c.path, c.path));
    }
    std::vector<std::size_t> progress;
    PageCheckOptions options;
    // Called once per finished target with the count done so far; the last call carries the total.
    options.onProgress = [&](std::size_t done, std::size_t) { progress.push_back(done); };
    const std::vector<ListingResult> results = RunListingChecks(targets, kSite, options);
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& c = cases[i];
        const ListingResult& result = results[i];
        EXPECT_EQ(result.directory, c.path);
        EXPECT_EQ(result.status, c.status) << c.path << ": " << ListingSummary(result);
        EXPECT_EQ(ListingRels(result), c.rels) << c.path;
        EXPECT_EQ(result.noindex, c.noindex) << c.path;
        EXPECT_EQ(result.nofollow, c.nofollow) << c.path;
        EXPECT_EQ(result.detail, c.detail) << c.path;
        EXPECT_EQ(result.listingAddress, m_server.Url(c.path)) << c.path;
        // /moved counts as one page, like the others; its redirect is not a second page.
        EXPECT_EQ(result.pages, 1u) << c.path;
    }
    EXPECT_EQ(results[4].canonical, m_server.Url("/listing/canonical"));
    // The /redirect row's first link is recorded with kind Redirect.
    EXPECT_EQ(results[2].links.at(0).kind, SiteLinkKind::Redirect);
    EXPECT_EQ(progress.size(), std::size(cases));
    EXPECT_EQ(progress.back(), std::size(cases));
    // With Live, NotFound and Unknown results mixed, the exit status is 2; compare 1 and 0 in the
    // report test.
    EXPECT_EQ(ListingsExitStatus(results), 2);
}

// Without a listing address, the search starts at the root of the submit address's host and
// follows the same-host link whose text matches the category. The "Business" page is never
// fetched, and only the root and /arts/ are counted.
TEST_F(ListingSite, WithoutAListingPageTheSiteRootsCategoryPagesAreSearched) {
    // A site of its own: the search starts at the root of the submission page's host.
    test::TestHttpServer site;
    site.Server().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Page(R"(<a href="/business/">Business</a><a href="/arts/">Arts</a>
            <a href="/about.html">About us</a><a href="http://elsewhere.test/arts/">Arts elsewhere</a>)"),
                             "text/html");
    });
    site.Server().Get("/arts/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Page(R"(<a href="http://example.com/" rel="ugc">Example</a>)"), "text/html");
    });
    // Atomic because the handler runs on the server's thread while the test reads the count on its
    // own.
    std::atomic<int> business{0};
    site.Server().Get("/business/", [&business](const httplib::Request&, httplib::Response& response) {
        ++business;
        response.set_content(Page(R"(<a href="http://example.com/">Example</a>)"), "text/html");
    });
    site.Start();
    ListingTarget target;
    target.directory = "Categories";
    target.submitAddress = site.Url("/deep/submit.php?cat=1");
    target.category = "Arts";
    const std::vector<ListingResult> results = RunListingChecks({target}, kSite, PageCheckOptions{});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, ListingStatus::Live) << ListingSummary(results[0]);
    EXPECT_EQ(results[0].listingAddress, site.Url("/arts/"));
    EXPECT_EQ(ListingRels(results[0]), "ugc");
    EXPECT_EQ(results[0].pages, 2u); // the root and the Arts page only
    EXPECT_EQ(business.load(), 0);
}

TEST_F(ListingSite, TheSearchStopsAtTwentyPages) {
    test::TestHttpServer site;
    std::string many;
    for (int i = 0; i < 30; ++i) {
        many += "<a href=\"/arts-" + std::to_string(i) + "\">Arts " + std::to_string(i) + "</a>";
    }
    site.Server().Get("/", [many](const httplib::Request&, httplib::Response& response) {
        response.set_content(Page(many), "text/html");
    });
    // Handlers may run on several server threads at once, so the set is guarded by this mutex.
    std::mutex mutex;
    std::set<std::string> fetched;
    // The route pattern is a regular expression that matches every /arts-N.
    site.Server().Get(R"(/arts-\d+)", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            fetched.insert(request.path);
        }
        response.set_content(Page("<p>Nothing here</p>"), "text/html");
    });
    site.Start();
    ListingTarget target;
    target.directory = "Many";
    target.submitAddress = site.Url("/submit.php");
    target.category = "Arts";
    // All thirty links match "Arts". The search ends after kMaxListingPages fetches in all, with
    // NotFound: /arts-0 is among the fetched pages and /arts-19 is not.
    const std::vector<ListingResult> results = RunListingChecks({target}, kSite, PageCheckOptions{});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, ListingStatus::NotFound);
    EXPECT_EQ(results[0].pages, kMaxListingPages);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(fetched.size(), kMaxListingPages - 1); // the root is the twentieth
    EXPECT_EQ(fetched.count("/arts-0"), 1u);
    EXPECT_EQ(fetched.count("/arts-19"), 0u);
}

TEST_F(ListingSite, AddressesThatCannotBeCheckedSayWhy) {
    ListingTarget gone;
    gone.directory = "Gone";
    gone.notes = {"the directory database no longer lists this directory"};
    ListingTarget ftp = Listing("Ftp", "/followed");
    ftp.listingAddress = "ftp://dir.test/list";
    // A target with no address and one with an ftp listing address both end Unknown with an
    // Address failure; notes on a target are passed on to its result.
    const std::vector<ListingResult> results = RunListingChecks({gone, ftp}, kSite, PageCheckOptions{});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, ListingStatus::Unknown);
    EXPECT_EQ(results[0].failure, FetchFailure::Address);
    EXPECT_EQ(results[0].notes, gone.notes);
    EXPECT_EQ(results[1].status, ListingStatus::Unknown);
    EXPECT_EQ(results[1].failure, FetchFailure::Address);
    // A profile without a site address has nothing to look for.
    const std::vector<ListingResult> noSite = RunListingChecks({Listing("A", "/followed")}, "", PageCheckOptions{});
    EXPECT_EQ(noSite.at(0).status, ListingStatus::Unknown);
    EXPECT_EQ(noSite.at(0).detail, "the profile's URL has no host to look for");
}

TEST_F(ListingSite, ACancelledCheckLeavesTheRestUnchecked) {
    // Cancelled half-way: A has finished, B's page is still on its way.
    std::atomic<bool> cancel{false};
    std::size_t finished = 0;
    PageCheckOptions options;
    options.cancel = &cancel;
    // Runs on the worker thread. It shares m_mutex and m_signal with the /held handler, so one
    // wait in the test covers both conditions.
    options.onProgress = [&](std::size_t done, std::size_t) {
        std::lock_guard<std::mutex> lock(m_mutex);
        finished = done;
        m_signal.notify_all();
    };
    std::vector<ListingResult> results;
    std::thread worker([&] {
        results = RunListingChecks({Listing("A", "/followed"), Listing("B", "/held")}, kSite, options);
    });
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits until A is done and B's request sits in /held; only then is cancel set, so B is in
        // flight when the check is cancelled.
        EXPECT_TRUE(
            m_signal.wait_for(lock, std::chrono::seconds(20), [&] { return finished == 1 && m_heldArrived == 1; }))
            << finished << " finished, " << m_heldArrived << " held";
    }
    cancel = true;
    // results is written on the worker thread, so it is read only after join.
    worker.join();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, ListingStatus::Live);
    EXPECT_EQ(results[0].failure, FetchFailure::None);
    EXPECT_EQ(results[0].links.size(), 1u);
    EXPECT_EQ(results[1].status, ListingStatus::Unknown);
    EXPECT_EQ(results[1].failure, FetchFailure::Cancelled);
    // The cancelled target is Unknown with failure Cancelled and the detail "cancelled"; A's
    // finished result is kept.
    EXPECT_EQ(results[1].detail, "cancelled");

    // Cancelled before it starts: nothing is checked.
    const std::vector<ListingResult> none =
        RunListingChecks({Listing("A", "/followed"), Listing("B", "/nolink")}, kSite, options);
    ASSERT_EQ(none.size(), 2u);
    for (const ListingResult& result : none) {
        EXPECT_EQ(result.status, ListingStatus::Unknown);
        EXPECT_EQ(result.failure, FetchFailure::Cancelled);
    }
}

TEST_F(ListingSite, ReportsInTextJsonAndCsv) {
    const std::vector<ListingResult> results = RunListingChecks(
        {Listing("Followed", "/followed"), Listing("=Sneaky, \"quoted\"", "/nolink")}, kSite, PageCheckOptions{});
    const std::string table = FormatListingsTable(results);
    // The table begins with its header row, whose first column is STATUS.
    EXPECT_EQ(table.rfind("STATUS ", 0), 0u) << table;
    EXPECT_NE(table.find("\nlive       Followed           1 link, follow\n"), std::string::npos) << table;
    // The listing address follows on its own line under the row, indented by 13 spaces.
    EXPECT_NE(table.find("\n             " + m_server.Url("/followed") + "\n"), std::string::npos) << table;
    EXPECT_NE(table.find("2 directories: 1 live, 1 not found, 0 could not check"), std::string::npos) << table;
    const std::string json = FormatListingsJson(results);
    EXPECT_NE(json.find("{\"directory\": \"Followed\", \"status\": \"live\", \"listingAddress\": \"" +
                        m_server.Url("/followed") +
                        "\", \"links\": [{\"address\": \"http://www.example.com/\", \"rel\": \"follow\", "
                        "\"redirect\": false}]"),
              std::string::npos)
        << json;
    // The JSON ends with counts by status, using the same words as the table.
    EXPECT_NE(json.find("\"counts\": {\"live\": 1, \"not found\": 1, \"could not check\": 0}"), std::string::npos);
    const std::string csv = FormatListingsCsv(results);
    // The CSV header comes first, and rows end with CR LF.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Status,Directory,Listing address,Links,Rel,Page robots,Canonical,Pages,Details");
    EXPECT_NE(csv.find("live,Followed," + m_server.Url("/followed") + ",http://www.example.com/,follow,,,1,"),
              std::string::npos)
        << csv;
    // A directory name starting with "=" gets an apostrophe in front in the CSV. The field is
    // quoted because of its comma and quotes, and the inner quotes are doubled.
    EXPECT_NE(csv.find("not found,\"'=Sneaky, \"\"quoted\"\"\","), std::string::npos) << csv;
    // All live gives exit status 0; a not-found result among them gives 1.
    EXPECT_EQ(ListingsExitStatus({results[0]}), 0);
    EXPECT_EQ(ListingsExitStatus(results), 1);
}

} // namespace
} // namespace vantorel
