#include "E2eFixture.h"

#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/PageScript.h"

#include <gtkmm/button.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <sstream>

namespace vantorel::test {

namespace {

CProfile MakeProfile(const std::string& name, const std::string& url, const std::string& title,
                     const std::string& category, const std::string& subcategory, const std::string& firstName) {
    CProfile profile;
    profile.m_strName = name;
    profile.m_strUrl = url;
    profile.m_strLinkTitle = title;
    profile.m_strDescription = "Hand-made tools \xE2\x80\x94 qualit\xC3\xA9 <b>garantie</b>, 'since' 1999";
    profile.m_strCategory = category;
    profile.m_strSubcategory = subcategory;
    profile.m_strKeywords = "tools, hammers";
    profile.m_strEmail = "owner@" + name + ".example";
    profile.m_strFirstName = firstName;
    profile.m_strLastName = "Lee";
    return profile;
}

} // namespace

CProfile AcmeProfile() {
    return MakeProfile("acme", "http://acme.example/tools?a=1&b=2", "Acme \"Tools\" & <Sons>", "Computers", "Software",
                       "Zo\xC3\xAB");
}

CProfile BravoProfile() {
    return MakeProfile("bravo", "https://bravo.example/", "Bravo Arts", "Arts", "", "Ben");
}

void E2eTest::SetUp() {
    m_site.Start();
    ::setenv("VANTOREL_DATA_DIR", m_data.Path().c_str(), 1);
    m_site.WriteDirdata(m_data / "dirdata.xml");
    WriteFileBytes(m_data / "sv.dat", InitialStateFile());
}

void E2eTest::TearDown() {
    m_dialog.reset();
    // The browser's helper processes may still hold a connection; the site
    // cuts slow answers short and stops.
    m_site.Stop();
    ::unsetenv("VANTOREL_DATA_DIR");
    ::unsetenv("VANTOREL_START_PAGE");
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
    return ReadFileBytes(m_data / "sv.dat");
}

bool E2eTest::StateFileSays(const std::string& profile, const std::string& directory) const {
    std::string lastProfile;
    CProfileList profiles;
    EXPECT_TRUE(ReadStateFile(m_data / "sv.dat", lastProfile, profiles));
    return profiles.IsSent(profile, directory);
}

void E2eTest::StartWindow(const Clock& clock) {
    ::setenv("VANTOREL_START_PAGE", m_site.Url(m_startPath).c_str(), 1);
    m_dialog = std::make_unique<CMainDialog>(m_messages, clock);
    m_dialog->Page().signal_submitted().connect([this] { ++m_submissionsSeen; });
    m_dialog->show();
    ASSERT_TRUE(WaitForPage(m_startPath));
    ASSERT_TRUE(m_dialog->HaveProfile());
}

int E2eTest::IndexOf(const std::string& directory) const {
    const std::vector<std::string> entries = m_dialog->DirectoryList().GetAllTexts();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(0, entries[i].find(" ["), directory) == 0) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << "no list entry for " << directory;
    return -1;
}

std::string E2eTest::EntryOf(const std::string& directory) const {
    const int index = IndexOf(directory);
    return index < 0 ? std::string() : m_dialog->DirectoryList().GetText(index);
}

void E2eTest::ChooseDirectory(const std::string& directory) {
    const int index = IndexOf(directory);
    ASSERT_GE(index, 0);
    const int fillsBefore = m_dialog->FinishedFillCount();
    m_dialog->DirectoryList().get_selection()->select(Gtk::TreeModel::Path(std::to_string(index)));
    ASSERT_EQ(m_dialog->CurrentDirectory(), directory);
    ASSERT_TRUE(WaitForFills(fillsBefore + 1)) << "no automatic fill on the page of " << directory;
    ASSERT_TRUE(m_dialog->LastFillResult().ok) << m_dialog->LastFillResult().error;
}

void E2eTest::UserSelectsProfile(const std::string& name) {
    const int index = m_dialog->ProfileCombo().FindStringExact(name);
    ASSERT_GE(index, 0) << name;
    m_dialog->ProfileCombo().set_active(index);
}

void E2eTest::PressFillButton() {
    auto* button = dynamic_cast<Gtk::Button*>(FindWidgetByName(*m_dialog, "Fill current page"));
    ASSERT_NE(button, nullptr);
    button->clicked();
}

bool E2eTest::WaitForFills(int count) {
    return PumpUntil([&] { return m_dialog->FinishedFillCount() >= count; });
}

std::string E2eTest::RunPageScript(const std::string& script) {
    return vantorel::test::RunPageScript(m_dialog->Browser().GetWebView(), script);
}

std::string E2eTest::PageValue(const std::string& id) {
    return RunPageScript("document.getElementById('" + id + "').value");
}

void E2eTest::ClickInPage(const std::string& buttonId) {
    EXPECT_EQ(RunPageScript("document.getElementById('" + buttonId + "').click(); 'clicked'"), "clicked");
}

bool E2eTest::WaitForAddress(const std::string& address, std::chrono::milliseconds timeout) {
    return PumpUntil(
        [&] {
            const std::string uri = m_dialog->Browser().GetUri();
            const bool there = uri == address || uri.rfind(address + "?", 0) == 0;
            return there && m_dialog->Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE;
        },
        timeout);
}

void E2eTest::GoBackAndRefill(const std::string& path) {
    webkit_web_view_go_back(m_dialog->Browser().GetWebView());
    ASSERT_TRUE(WaitForPage(path));
    const int fillsBefore = m_dialog->FinishedFillCount();
    PressFillButton();
    ASSERT_TRUE(WaitForFills(fillsBefore + 1));
    ASSERT_TRUE(m_dialog->LastFillResult().hooked);
}

void E2eTest::SubmitAndWaitForAnswer(const std::string& answerPath) {
    const int seenBefore = m_submissionsSeen;
    ClickInPage("send");
    ASSERT_TRUE(PumpUntil([&] { return m_submissionsSeen > seenBefore; })) << "the page reported no submission";
    ASSERT_TRUE(m_dialog->Submitted());
    ASSERT_TRUE(WaitForPage(answerPath)) << "no answer page at " << answerPath;
}

void E2eTest::LetTimerRun() {
    PumpFor(std::chrono::milliseconds(350));
}

} // namespace vantorel::test
