/*
 * Implements the end-to-end fixture. SetUp starts the demo site, writes its directory data and a
 * state file with the Acme and Bravo profiles into the data folder, and sets the update key
 * variable, all before a test starts the window. The helpers drive the window through its fill
 * button and run scripts in the page's web view. Fills and submissions are awaited by reading a
 * counter before the action and waiting until it grows. TearDown closes the window through
 * WindowTest before stopping the site and removing the variable.
 */
#include "E2eFixture.h"

#include "demo-site/DemoUpdateKey.h"
#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/PageScript.h"

#include <gtkmm/button.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <sstream>

namespace vantorel::test {

CProfile AcmeProfile() {
    return SampleProfile("acme", "Computers", "Software");
}

// Bravo differs from Acme in category, with no subcategory, and in URL, link title and first name.
CProfile BravoProfile() {
    CProfile profile = SampleProfile("bravo", "Arts", "");
    profile.m_strUrl = "https://bravo.example/";
    profile.m_strLinkTitle = "Bravo Arts";
    profile.m_strFirstName = "Ben";
    return profile;
}

void E2eTest::SetUp() {
    m_site.Start();
    m_site.WriteDirdata(m_data / "dirdata.xml");
    WriteFileBytes(m_data / "sv.dat", InitialStateFile());
    // The window trusts the demo site's update key, as the demo does.
    ::setenv("VANTOREL_UPDATE_PUBLIC_KEY", demo::DemoUpdateKey().PublicKeyLine().c_str(), 1);
}

void E2eTest::TearDown() {
    WindowTest::TearDown();
    // The browser's helper processes may still hold a connection; the site
    // cuts slow answers short and stops.
    m_site.Stop();
    ::unsetenv("VANTOREL_UPDATE_PUBLIC_KEY");
}

std::string E2eTest::InitialStateFile() const {
    CProfileList profiles;
    profiles.AddProfile(AcmeProfile());
    profiles.AddProfile(BravoProfile());
    std::ostringstream out;
    // Acme is written as the current profile, which StartWindow then requires the session to have.
    WriteStateStream(out, AcmeProfile().m_strName, profiles);
    return out.str();
}

void E2eTest::StartWindow(const Clock& clock) {
    StartWindowAt(m_site.Url(m_startPath), clock);
    ASSERT_TRUE(Session().HaveProfile());
}

void E2eTest::ChooseDirectory(const std::string& directory) {
    ChooseDirectoryAndWaitForFill(directory);
    ASSERT_TRUE(LastFillResult().ok) << LastFillResult().error;
}

void E2eTest::PressFillButton() {
    auto* button = dynamic_cast<Gtk::Button*>(FindWidgetByName(*m_dialog, "Fill current page"));
    ASSERT_NE(button, nullptr);
    button->clicked();
}

std::string E2eTest::RunPageScript(const std::string& script) {
    return vantorel::test::RunPageScript(m_dialog->Parts().page.Browser().GetWebView(), script);
}

std::string E2eTest::PageValue(const std::string& id) {
    return RunPageScript("document.getElementById('" + id + "').value");
}

void E2eTest::ClickInPage(const std::string& buttonId) {
    EXPECT_EQ(RunPageScript("document.getElementById('" + buttonId + "').click(); 'clicked'"), "clicked");
}

void E2eTest::GoBackAndRefill(const std::string& path) {
    webkit_web_view_go_back(m_dialog->Parts().page.Browser().GetWebView());
    ASSERT_TRUE(WaitForPage(path));
    // The count is taken before the press so that a fill which finished earlier is not mistaken
    // for this one.
    const int fillsBefore = FinishedFillCount();
    PressFillButton();
    ASSERT_TRUE(WaitForFills(fillsBefore + 1));
    // The fill must also have hooked the page, not merely finished.
    ASSERT_TRUE(LastFillResult().hooked);
}

void E2eTest::SubmitAndWaitForAnswer(const std::string& answerPath) {
    // Only submissions reported after this point count, so one from an earlier page cannot satisfy
    // the wait.
    const int seenBefore = m_harness.recorded.submissions;
    ClickInPage("send");
    ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.submissions > seenBefore; }))
        << "the page reported no submission";
    ASSERT_TRUE(Session().Submitted());
    ASSERT_TRUE(WaitForPage(answerPath)) << "no answer page at " << answerPath;
}

} // namespace vantorel::test
