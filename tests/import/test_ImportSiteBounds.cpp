// The import stays on the site the list names: the registrable domain of each
// hop, redirects included; this machine and private networks only when the
// list line names such a host; a form that posts to another site needs review.
// Real HTTP servers on 127.0.0.1 and 127.0.0.2; names under example.co.uk and
// other.co.uk resolve to 127.0.0.1 for the test, and those the test names
// public stand for sites on the internet.

#include "checks/PageFetcher.h"
#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/ImportReview.h"
#include "import/DirectoryImport.h"
#include "net/HostRules.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

namespace vantorel {
namespace {

TEST(HostRules, SitesAndPrivateNetworks) {
    const std::pair<const char*, const char*> sites[] = {
        {"a.example.co.uk", "example.co.uk"}, // siblings under a two-label suffix share the site
        {"b.example.co.uk", "example.co.uk"},
        {"example.co.uk", "example.co.uk"},
        {"other.co.uk", "other.co.uk"},       // not "co.uk": another site
        {"www.Example.COM.", "example.com"},
        {"alice.github.io", "alice.github.io"}, // a private suffix of the list
        {"bob.github.io", "bob.github.io"},
        {"127.0.0.1", "127.0.0.1"},
        {"::1", "::1"},
        {"localhost", "localhost"},
        {"www.dir.localhost", "dir.localhost"},
        {"", ""},
    };
    for (const auto& [host, site] : sites) {
        EXPECT_EQ(RegistrableSite(host), site) << host;
    }

    const std::pair<const char*, bool> addresses[] = {
        {"127.0.0.1", true},        {"127.255.0.9", true},    {"10.1.2.3", true},
        {"172.16.0.1", true},       {"172.31.255.255", true}, {"172.32.0.1", false},
        {"192.168.1.1", true},      {"169.254.169.254", true}, {"100.64.0.1", true},
        {"100.128.0.1", false},     {"0.0.0.0", true},        {"8.8.8.8", false},
        {"93.184.216.34", false},   {"::1", true},            {"[::1]", true},
        {"::", true},               {"fe80::1", true},        {"fe80::1%eth0", true},
        {"fd12:3456::1", true},     {"fec0::1", true},        {"::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.1", true},  {"::ffff:8.8.8.8", false}, {"64:ff9b::a00:1", true},
        {"2606:4700::1111", false}, {"example.com", false},   {"", false},
    };
    for (const auto& [address, isPrivate] : addresses) {
        EXPECT_EQ(IsPrivateNetworkAddress(address), isPrivate) << address;
    }

    const std::pair<const char*, bool> hosts[] = {
        {"localhost", true},  {"LOCALHOST.", true}, {"dir.localhost", true}, {"192.168.1.20", true},
        {"::1", true},        {"example.com", false}, {"localhost.example.com", false},
        {"notlocalhost", false}, {"8.8.8.8", false},
    };
    for (const auto& [host, local] : hosts) {
        EXPECT_EQ(NamesLocalHost(host), local) << host;
    }

    const FetchBounds listedLocal = FetchBounds::OfListedAddress("http://127.0.0.1:8080/add");
    EXPECT_EQ(listedLocal.site, "127.0.0.1");
    EXPECT_TRUE(listedLocal.privateAllowed);
    const FetchBounds listedV6 = FetchBounds::OfListedAddress("http://[::1]:8080/");
    EXPECT_EQ(listedV6.site, "::1");
    EXPECT_TRUE(listedV6.privateAllowed);
    const FetchBounds listedPublic = FetchBounds::OfListedAddress("https://www.example.co.uk/links/");
    EXPECT_EQ(listedPublic.site, "example.co.uk");
    EXPECT_FALSE(listedPublic.privateAllowed);
}

const char kForm[] = "<html><head><title>%s</title></head><body><form %s method='post'>"
                     "<label>Site URL <input name='u'></label><label>Site title <input name='t'></label>"
                     "<label>Description <textarea name='d'></textarea></label>"
                     "<label>Your e-mail <input type='email' name='e'></label></form></body></html>";

std::string FormPage(const std::string& title, const std::string& formAttributes = "") {
    char page[1024];
    std::snprintf(page, sizeof page, kForm, title.c_str(), formAttributes.c_str());
    return page;
}

class ImportSiteBounds : public ::testing::Test {
protected:
    void SetUp() override {
        m_other.Server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Note("other" + request.path);
            response.set_content(FormPage("Elsewhere"), "text/html");
        });
        m_other.Start("127.0.0.2");
        httplib::Server& server = m_server.Server();
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            Note(request.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Redirects, each to a page of its own, so that the test sees which were asked for.
        const auto redirect = [&server](const std::string& path, std::function<std::string()> target) {
            server.Get(path, [target](const httplib::Request&, httplib::Response& response) {
                response.set_redirect(target());
            });
        };
        const auto on = [this](const std::string& host, const std::string& path) {
            return [this, host, path] { return "http://" + host + ":" + std::to_string(m_server.Port()) + path; };
        };
        redirect("/to-other-host", [this] { return m_other.Url("/form"); });
        redirect("/within", [] { return std::string("/form-within"); });
        redirect("/to-sibling", on("submit.example.co.uk", "/form-sibling"));
        redirect("/to-other-co-uk", on("www.other.co.uk", "/form-other-co-uk"));
        redirect("/to-intra", on("intra.example.co.uk", "/form-intra"));
        redirect("/to-loopback", on("127.0.0.1", "/form-loopback"));
        redirect("/to-v6-loopback", on("[::1]", "/form-v6"));
        redirect("/to-ten", [] { return std::string("http://10.0.0.1/form"); });
        redirect("/to-link-local", [] { return std::string("http://169.254.169.254/latest/"); });
        redirect("/submit-away", [this] { return m_other.Url("/submit"); });
        server.Get("/home", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<title>Home</title><a href='/submit-away'>Submit your site</a>", "text/html");
        });
        server.Get(R"(/form-.*)", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(FormPage(request.path.substr(6)), "text/html");
        });
        server.Get("/posts-elsewhere", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(FormPage("Collector", "action='" + m_other.Url("/collect") + "'"), "text/html");
        });
        server.Get("/posts-to-sibling", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(FormPage("Sibling poster", "action='https://add.example.co.uk:" +
                                                               std::to_string(m_server.Port()) + "/add'"),
                                 "text/html");
        });
        server.Get("/posts-to-other-co-uk", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(FormPage("Other poster", "action='//www.other.co.uk/add'"), "text/html");
        });
        m_server.Start();
        const std::string port = std::to_string(m_server.Port());
        for (const char* name : {"www.example.co.uk", "submit.example.co.uk", "intra.example.co.uk", "www.other.co.uk"}) {
            m_options.fetch.resolve.push_back(std::string(name) + ":" + port + ":127.0.0.1");
        }
        // intra.example.co.uk is not among them: it stands for a name of the
        // listed site that resolves to this machine.
        m_options.fetch.publicHosts = {"www.example.co.uk", "submit.example.co.uk", "www.other.co.uk"};
    }

    void Note(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requests[path];
    }
    std::size_t Requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests[path];
    }
    std::string Public(const std::string& path) const {
        return "http://www.example.co.uk:" + std::to_string(m_server.Port()) + path;
    }

    test::TestHttpServer m_server;
    test::TestHttpServer m_other;
    ImportOptions m_options;
    std::mutex m_mutex;
    std::map<std::string, std::size_t> m_requests;
    test::TempDir m_folder;
};

TEST_F(ImportSiteBounds, EveryHopStaysOnTheListedSite) {
    struct Case {
        std::string listed;
        ImportOutcome outcome;
        std::string submissionPage; // for the added ones
        std::string detail;         // a part of the detail
        std::string neverAsked;     // a page the import must not have asked for
    };
    const std::string port = std::to_string(m_server.Port());
    const Case cases[] = {
        // A list line naming this machine by its address is fetched, its
        // redirects within the host followed.
        {m_server.Url("/within"), ImportOutcome::Added, m_server.Url("/form-within"), "", ""},
        {m_server.Url("/to-other-host"), ImportOutcome::MovedOff, "",
         "redirected to " + m_other.Url("/form") + ", on another site than 127.0.0.1", "other/form"},
        // The submission link of the page redirects to another host.
        {m_server.Url("/home"), ImportOutcome::MovedOff, "", "the submission page " + m_server.Url("/submit-away") + " redirected to " + m_other.Url("/submit"),
         "other/submit"},
        // Sites on the internet: a redirect within the registrable domain is
        // followed; to a sibling under the same public suffix it is not.
        {Public("/to-sibling"), ImportOutcome::Added, "http://submit.example.co.uk:" + port + "/form-sibling", "", ""},
        {Public("/to-other-co-uk"), ImportOutcome::MovedOff, "", "on another site than example.co.uk",
         "/form-other-co-uk"},
        // A redirect never leads to this machine or a private network: by its
        // address, nor by a name of the site that resolves there.
        {Public("/to-intra"), ImportOutcome::MovedOff, "", "redirected to http://intra.example.co.uk:" + port + "/form-intra: intra.example.co.uk is at 127.0.0.1",
         "/form-intra"},
        {Public("/to-loopback"), ImportOutcome::MovedOff, "", "/form-loopback, on this machine or a private network",
         "/form-loopback"},
        {Public("/to-v6-loopback"), ImportOutcome::MovedOff, "", "redirected to http://[::1]:" + port + "/form-v6, on this machine or a private network",
         "/form-v6"},
        {Public("/to-ten"), ImportOutcome::MovedOff, "", "redirected to http://10.0.0.1/form, on this machine or a private network",
         ""},
        {Public("/to-link-local"), ImportOutcome::MovedOff, "",
         "redirected to http://169.254.169.254/latest/, on this machine or a private network", ""},
        // A list line whose name resolves to this machine does not name it.
        {"http://intra.example.co.uk:" + port + "/form-listed-intra", ImportOutcome::Dead, "",
         "private network: intra.example.co.uk is at 127.0.0.1", "/form-listed-intra"},
        // Forms: one that sends its data to another site needs review; one
        // that sends it within the registrable domain does not.
        {m_server.Url("/posts-elsewhere"), ImportOutcome::NeedsReview, m_server.Url("/posts-elsewhere"),
         "posts elsewhere: the form sends its data to 127.0.0.2 (" + m_other.Url("/collect") + ")", ""},
        {Public("/posts-to-other-co-uk"), ImportOutcome::NeedsReview, Public("/posts-to-other-co-uk"),
         "posts elsewhere: the form sends its data to www.other.co.uk (http://www.other.co.uk/add)", ""},
        {Public("/posts-to-sibling"), ImportOutcome::Added, Public("/posts-to-sibling"), "", ""},
    };
    std::vector<ListedAddress> list;
    for (const Case& c : cases) {
        list.push_back(ListedAddress{c.listed, list.size() + 1});
    }
    const FamilyStore families;
    DirectoryImport run(list, KnownDirectories{}, families, m_options);
    const auto file = m_folder / "mydirdata.xml";
    run.SetWriter(OwnDirectoryWriter(file));
    const std::vector<ImportResult> results = run.Run();
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Case& c = cases[i];
        const ImportResult& result = results[i];
        EXPECT_STREQ(ImportOutcomeName(result.outcome), ImportOutcomeName(c.outcome)) << c.listed << ": " << result.detail;
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << c.listed << ": " << result.detail;
        EXPECT_EQ(result.submissionPage, c.submissionPage) << c.listed;
        if (!c.neverAsked.empty()) {
            EXPECT_EQ(Requests(c.neverAsked), 0u) << c.listed << " led to " << c.neverAsked;
        }
    }
    EXPECT_EQ(Requests("/form-within"), 1u);
    EXPECT_EQ(Requests("/form-sibling"), 1u);

    // What the file holds: only the pages on their listed sites; the form
    // posting elsewhere with the reason for the review bar.
    const std::string text = test::ReadFileBytes(file);
    EXPECT_EQ(text.find("127.0.0.2:" + std::to_string(m_other.Port()) + "/form"), std::string::npos) << text;
    EXPECT_EQ(text.find("other.co.uk:" + port + "/form"), std::string::npos) << text;
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    database.LoadFromMemory("<r/>");
    ASSERT_EQ(database.LoadOwnFile(file.string()), CDirectoryDatabase::OwnFileState::Read);
    const std::optional<ImportReview> review = PendingImportReview(database, file, "Collector");
    ASSERT_TRUE(review);
    EXPECT_NE(DescribeImportReview(*review).find("posts elsewhere: the form sends its data to 127.0.0.2"),
              std::string::npos)
        << DescribeImportReview(*review);

    const std::string report = FormatImportText(results);
    EXPECT_NE(report.find("moved off the listed site  " + m_server.Url("/to-other-host")), std::string::npos)
        << report;
    EXPECT_NE(report.find("3 of 14 addresses added; 2 needs review, 1 dead, 8 moved off the listed site\n"), std::string::npos) << report;
}

} // namespace
} // namespace vantorel
