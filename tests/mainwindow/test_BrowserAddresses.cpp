// The embedded browser against the addresses real directory databases hold:
// each one either reaches the server as it is, or ends in a complete, failed
// navigation. Nothing a database or a page can name ends the program or leaves
// the browser loading for ever.

#include "browser/CBrowserCtrl.h"
#include "support/GuiTestSupport.h"
#include "support/PageScript.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <mutex>
#include <vector>

namespace vantorel::test {
namespace {

class BrowserAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every request the server sees, as the raw request target.
        m_server.Server().set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_targets.push_back(request.target);
            }
            response.set_content("<html><body><p id='p'>page</p><a id='here' name='here'>here</a></body></html>",
                                 "text/html");
            return httplib::Server::HandlerResponse::Handled;
        });
        m_server.Start();
        m_window.add(m_browser.Widget());
        m_window.set_default_size(400, 300);
        m_window.show_all();
        g_signal_connect(m_browser.GetWebView(), "load-failed", G_CALLBACK(&BrowserAddressTest::OnLoadFailed), this);
    }

    void TearDown() override {
        g_signal_handlers_disconnect_by_data(m_browser.GetWebView(), this);
        m_window.remove();
        m_server.Stop();
    }

    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, BrowserAddressTest* self) {
        if (error->domain != WEBKIT_NETWORK_ERROR || error->code != WEBKIT_NETWORK_ERROR_CANCELLED) {
            self->m_failures.push_back(error->message);
        }
        return FALSE;
    }

    // Navigates and waits until the browser says the page is complete.
    bool NavigateAndWait(const std::string& address) {
        m_failures.clear();
        m_browser.Navigate(address);
        return PumpUntil([&] { return m_browser.GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE; },
                         std::chrono::seconds(20));
    }

    std::vector<std::string> Targets() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }

    std::string PageText() {
        std::string text;
        bool done = false;
        webkit_web_view_evaluate_javascript(
            m_browser.GetWebView(), "document.body ? document.body.textContent : ''", -1, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<std::pair<std::string*, bool*>*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
                if (value != nullptr) {
                    gchar* chars = jsc_value_to_string(value);
                    *out->first = chars;
                    g_free(chars);
                    g_object_unref(value);
                }
                *out->second = true;
                delete out;
            },
            new std::pair<std::string*, bool*>(&text, &done));
        PumpUntil([&] { return done; }, std::chrono::seconds(10));
        return text;
    }

    TestHttpServer m_server;
    Gtk::Window m_window;
    CBrowserCtrl m_browser;
    std::vector<std::string> m_failures;
    std::mutex m_mutex;
    std::vector<std::string> m_targets;
};

TEST_F(BrowserAddressTest, OldStyleAddressesReachTheServer) {
    struct Case {
        const char* what;
        std::string path;     // as the database writes it
        std::string expected; // the request target the server sees
    };
    const Case cases[] = {
        {"Latin-1 escapes", "/add.php?cat=R%E9f%E9rencement", "/add.php?cat=R%E9f%E9rencement"},
        {"an escaped zero byte", "/add.php?x=%00", "/add.php?x=%00"},
        {"a lone percent sign", "/add.php?x=%", "/add.php?x=%"},
        {"a percent sign before non-hex", "/add.php?x=%zz", "/add.php?x=%zz"},
        {"spaces", "/add page.php?t=a b", "/add%20page.php?t=a%20b"},
        {"a fragment", "/add.php?c=1#form", "/add.php?c=1"},
        {"raw Latin-1 bytes", "/add.php?cat=R\xE9" "f\xE9" "rencement", "/add.php?cat=R%E9f%E9rencement"},
        {"raw UTF-8", "/add.php?cat=R\xC3\xA9" "f", "/add.php?cat=R%C3%A9f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Targets().size();
        ASSERT_TRUE(NavigateAndWait(m_server.Url(c.path)));
        const std::vector<std::string> targets = Targets();
        ASSERT_EQ(targets.size(), before + 1);
        EXPECT_EQ(targets.back(), c.expected);
        EXPECT_TRUE(m_failures.empty()) << m_failures.front();
    }
}

TEST_F(BrowserAddressTest, AddressesThatCannotBeLoadedEndCompleteAndFailed) {
    // Short or odd addresses of the program's own scheme are pages that do not exist.
    for (const char* address : {"vantorel:", "vantorel:x", "vantorel:/", "vantorel://", "vantorel://pages/none.html",
                                "vantorel://pages/../pages/start.html"}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(NavigateAndWait(address));
        ASSERT_EQ(m_failures.size(), 1u);
        EXPECT_NE(m_failures[0].find("No such page"), std::string::npos) << m_failures[0];
    }
    // Addresses the engine refuses, and those it would drop without a word,
    // show the program's own page.
    for (const char* address : {"", "ht tp://bad", "no-scheme-at-all", "javascript:document.title='x'",
                                " JavaScript:void(0)", "unknownscheme:abc"}) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(NavigateAndWait(address));
        EXPECT_NE(PageText().find("This address cannot be opened"), std::string::npos) << PageText();
    }
    EXPECT_TRUE(Targets().empty());
}

TEST_F(BrowserAddressTest, NavigationWithinThePageEndsComplete) {
    ASSERT_TRUE(NavigateAndWait(m_server.Url("/page")));
    // Only the part after "#" changes: no load starts, and none finishes.
    ASSERT_TRUE(NavigateAndWait(m_server.Url("/page#here")));
    ASSERT_TRUE(NavigateAndWait(m_server.Url("/page#elsewhere")));
    EXPECT_EQ(m_browser.GetUri(), m_server.Url("/page#elsewhere"));
    EXPECT_EQ(Targets().size(), 1u);
    // A page's own script still navigates afterwards, and that load ends complete.
    EXPECT_EQ(RunPageScript(m_browser.GetWebView(), "location.href = '/next'; 'moving'"), "moving");
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Targets().size() == 2 && m_browser.GetUri() == m_server.Url("/next") &&
                   m_browser.GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE;
        },
        std::chrono::seconds(20)))
        << m_browser.GetUri();
    EXPECT_EQ(Targets().back(), "/next");
    EXPECT_TRUE(m_failures.empty()) << m_failures.front();
}

} // namespace
} // namespace vantorel::test
