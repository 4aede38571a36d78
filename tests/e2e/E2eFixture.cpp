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
    m_dialog.reset();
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
    WriteStateStream(out, AcmeProfile().m_strName, profiles);
    return out.str();
}

void E2eTest::WriteDatabase(const std::string& xml) {
    WriteFileBytes(m_data / "dirdata.xml", xml);
}

std::string E2eTest::StateFileBytes() const {
    return m_harness.StateFileBytes();
}

bool E2eTest::StateFileSays(const std::string& profile, const std::string& directory) const {
    return m_harness.StateFileSays(profile, directory);
}

void E2eTest::StartWindow(const Clock& clock) {
    m_ticks.Follow(clock);
    ASSERT_TRUE(m_harness.Start(m_messages, m_ticks, m_site.Url(m_startPath)));
    ASSERT_TRUE(m_dialog->Parts().session.HaveProfile());
}

int E2eTest::IndexOf(const std::string& directory) const {
    const std::optional<int> index = m_harness.IndexOf(directory);
    if (!index) {
        ADD_FAILURE() << "no list entry for " << directory;
    }
    return index.value_or(-1);
}

std::string E2eTest::EntryOf(const std::string& directory) const {
    const int index = IndexOf(directory);
    return index < 0 ? std::string() : m_dialog->Parts().list.GetText(index);
}

void E2eTest::ChooseDirectory(const std::string& directory) {
    const int index = IndexOf(directory);
    ASSERT_GE(index, 0);
    const int fillsBefore = FinishedFillCount();
    m_harness.UserSelectsEntry(index);
    ASSERT_EQ(Session().CurrentDirectory(), directory);
    ASSERT_TRUE(WaitForFills(fillsBefore + 1)) << "no automatic fill on the page of " << directory;
    ASSERT_TRUE(LastFillResult().ok) << LastFillResult().error;
}

void E2eTest::UserSelectsProfile(const std::string& name) {
    ASSERT_TRUE(m_harness.UserSelectsProfile(name)) << name;
}

void E2eTest::PressFillButton() {
    auto* button = dynamic_cast<Gtk::Button*>(FindWidgetByName(*m_dialog, "Fill current page"));
    ASSERT_NE(button, nullptr);
    button->clicked();
}

bool E2eTest::WaitForFills(int count) {
    return m_harness.WaitForFills(count);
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

bool E2eTest::WaitForAddress(const std::string& address, std::chrono::milliseconds timeout) {
    return m_harness.WaitForAddress(address, timeout);
}

void E2eTest::GoBackAndRefill(const std::string& path) {
    webkit_web_view_go_back(m_dialog->Parts().page.Browser().GetWebView());
    ASSERT_TRUE(WaitForPage(path));
    const int fillsBefore = FinishedFillCount();
    PressFillButton();
    ASSERT_TRUE(WaitForFills(fillsBefore + 1));
    ASSERT_TRUE(LastFillResult().hooked);
}

void E2eTest::SubmitAndWaitForAnswer(const std::string& answerPath) {
    const int seenBefore = m_harness.recorded.submissions;
    ClickInPage("send");
    ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.submissions > seenBefore; }))
        << "the page reported no submission";
    ASSERT_TRUE(Session().Submitted());
    ASSERT_TRUE(WaitForPage(answerPath)) << "no answer page at " << answerPath;
}

void E2eTest::LetTimerRun() {
    ASSERT_TRUE(WaitForTicks(m_ticks, 3)) << "the window's timer did not tick";
}

} // namespace vantorel::test
