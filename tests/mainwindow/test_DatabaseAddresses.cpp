// What a directory database's addresses may open, through the real main window
// and WebKit: only web pages, also after a redirect, and the automatic fill
// only on the submission address's own site.

#include "MainDialogFixture.h"

#include "support/GuiTestSupport.h"
#include "support/PageScript.h"

#include <gtkmm/button.h>

namespace vantorel::test {
namespace {

const char kForm[] = "<html><body><form><input name='url'></form></body></html>";

class DatabaseAddressTest : public MainDialogFixture {
protected:
    void SetUp() override {
        MainDialogFixture::SetUp();
        // A local file and a made-up page, each with a form that a fill would reach.
        m_file = m_data / "private.html";
        WriteFileBytes(m_file, "<html><body>PRIVATE FILE<form><input name='url'></form></body></html>");
        m_fileAddress = "file://" + m_file.string();
        const std::string made = "data:text/html,MADE UP<form><input name='url'></form>";
        const auto redirect = [this](const std::string& path, std::string to) {
            m_server.Server().Get(path, [to](const httplib::Request&, httplib::Response& res) {
                res.set_redirect(to, 302);
            });
        };
        redirect("/moved/file", m_fileAddress);
        redirect("/moved/data", made);
        // The same server under another host name: another site for the fill.
        redirect("/moved/away", "http://localhost:" + std::to_string(m_server.Port()) + "/page/away");
        redirect("/moved/home", m_server.Url("/page/home"));
        m_server.Server().Get("/page/.*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kForm, "text/html");
        });
        auto directory = [](const std::string& name, const std::string& address) {
            return "<directory name='" + name + "' submiturl='" + address +
                   "' onsubmit='Thanks'><item name='url' value='#url#'/></directory>";
        };
        WriteDatabase("<?xml version='1.0'?><r>" + directory("Local File", m_fileAddress) +
                      directory("Made Up", "data:text/html,MADE UP&lt;form&gt;&lt;input name=url&gt;&lt;/form&gt;") +
                      directory("Moved To File", m_server.Url("/moved/file")) +
                      directory("Moved To Data", m_server.Url("/moved/data")) +
                      directory("Moved Away", m_server.Url("/moved/away")) +
                      directory("Moved At Home", m_server.Url("/moved/home")) +
                      directory("Bare Path", m_file.string()) + "</r>");
        WriteStateFile("Site\n1\nSite\nhttp://site.example/\nT\nD\n\n\nk\nme@site.example\nAnn\nLee\n0\n");
    }

    // Chooses the directory as the user does, and waits until its page has
    // loaded and the fill branch has had its ticks.
    void Open(const std::string& directory) {
        const std::optional<int> index = m_harness.IndexOf(directory);
        ASSERT_TRUE(index) << directory;
        UserSelectsDirectory(*index);
        ASSERT_TRUE(PumpUntil([&] {
            return m_dialog->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE &&
                   !m_dialog->Parts().session.FillPending();
        }));
        ASSERT_TRUE(WaitForTicks(m_ticks, 3));
    }

    std::string PageText() {
        return RunPageScript(m_dialog->Parts().page.Browser().GetWebView(), "document.body ? document.body.textContent : ''");
    }

    std::filesystem::path m_file;
    std::string m_fileAddress;
};

// A local file, a page the database makes up, and a redirect to either show
// the program's page naming the directory; nothing of them is shown and
// nothing is filled.
TEST_F(DatabaseAddressTest, OnlyWebPagesOpenFromTheDatabaseEvenAfterARedirect) {
    StartWindow();
    for (const char* directory : {"Local File", "Made Up", "Moved To File", "Moved To Data"}) {
        SCOPED_TRACE(directory);
        Open(directory);
        const std::string text = PageText();
        EXPECT_NE(text.find("The address of the directory " + std::string(directory) +
                            " leads to something that is not a web page"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("PRIVATE FILE"), std::string::npos) << text;
        // The made-up page's form is not there: its address is only named.
        EXPECT_EQ(RunPageScript(m_dialog->Parts().page.Browser().GetWebView(), "String(document.forms.length)"), "0");
        const std::string shown = m_dialog->Parts().page.Browser().GetUri();
        EXPECT_EQ(shown.rfind("file:", 0), std::string::npos) << shown;
        EXPECT_EQ(shown.rfind("data:", 0), std::string::npos) << shown;
        EXPECT_EQ(m_harness.recorded.fills, 0);
    }
}

// A bare path names no scheme: the engine takes no such address, and the
// page that says so is shown; the file stays unread.
TEST_F(DatabaseAddressTest, ABarePathIsNoAddressAndShowsNothingOfTheFile) {
    StartWindow();
    Open("Bare Path");
    const std::string text = PageText();
    EXPECT_NE(text.find("This address cannot be opened"), std::string::npos) << text;
    EXPECT_EQ(text.find("PRIVATE FILE"), std::string::npos) << text;
}

// A submission page that sends the browser to another site is left alone, and
// the status line says why; "Fill current page" fills it all the same. A
// redirect within the site fills as before.
TEST_F(DatabaseAddressTest, TheAutomaticFillRunsOnlyOnTheSubmissionAddresssSite) {
    StartWindow();
    Open("Moved Away");
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), "http://localhost:" + std::to_string(m_server.Port()) + "/page/away");
    EXPECT_EQ(m_harness.recorded.fills, 0);
    const std::string status = m_dialog->Parts().statusLine.get_text();
    EXPECT_NE(status.find("Nothing was filled: the page is on localhost, not on 127.0.0.1."), std::string::npos)
        << status;

    auto* fill = dynamic_cast<Gtk::Button*>(FindWidgetByName(*m_dialog, "Fill current page"));
    ASSERT_NE(fill, nullptr);
    fill->clicked();
    ASSERT_TRUE(m_harness.WaitForFills(1));
    EXPECT_EQ(RunPageScript(m_dialog->Parts().page.Browser().GetWebView(), "document.forms[0].url.value"), "http://site.example/");

    Open("Moved At Home");
    ASSERT_TRUE(m_harness.WaitForFills(2));
    const std::string after = m_dialog->Parts().statusLine.get_text();
    EXPECT_EQ(after.find("Nothing was filled"), std::string::npos) << "the note goes with the next directory";
}

} // namespace
} // namespace vantorel::test
