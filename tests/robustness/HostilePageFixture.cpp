#include "HostilePageFixture.h"

#include "automation/DirectoryListEntry.h"
#include "demo-site/HostilePages.h"
#include "support/GuiTestSupport.h"
#include "support/PageScript.h"

#include <webkit2/webkit2.h>

#include "profiles/StateFile.h"

#include <sstream>

namespace vantorel::test {

void HostilePageTest::SetUp() {
    m_site.Start();
    WriteFileBytes(m_data / "dirdata.xml", demo::HostileDirdataXml(m_site.BaseUrl()));
    // One profile, current, nothing sent yet.
    CProfile profile = SampleProfile(kProfile);
    profile.m_strUrl = kProfileUrl;
    CProfileList profiles;
    profiles.AddProfile(profile);
    std::ostringstream state;
    WriteStateStream(state, kProfile, profiles);
    WriteFileBytes(m_data / "sv.dat", state.str());
}

void HostilePageTest::TearDown() {
    m_dialog.reset();
    m_site.Stop();
}

void HostilePageTest::StartWindow() {
    ASSERT_TRUE(m_harness.Start(m_messages, m_ticks, m_site.Url("/")));
    ASSERT_TRUE(m_dialog->Parts().session.HaveProfile());
}

void HostilePageTest::ChooseDirectory(const std::string& directory) {
    const std::optional<int> index = m_harness.IndexOf(directory);
    ASSERT_TRUE(index.has_value()) << directory;
    m_harness.UserSelectsEntry(*index);
    ASSERT_EQ(m_dialog->Parts().session.CurrentDirectory(), directory);
}

void HostilePageTest::ChooseDirectoryAndWaitForFill(const std::string& directory) {
    const int fills = FinishedFillCount();
    ChooseDirectory(directory);
    ASSERT_TRUE(WaitForFills(fills + 1)) << "no fill finished on the page of " << directory;
}

bool HostilePageTest::WaitForPage(const std::string& pathAndQuery, std::chrono::milliseconds timeout) {
    const std::string address = m_site.Url(pathAndQuery);
    return PumpUntil(
        [&] {
            return m_dialog->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE &&
                   m_dialog->Parts().page.Browser().GetUri() == address;
        },
        timeout);
}

bool HostilePageTest::WaitForFills(int count, std::chrono::milliseconds timeout) {
    return m_harness.WaitForFills(count, timeout);
}

std::optional<std::string> HostilePageTest::RunPageScript(const std::string& script,
                                                          std::chrono::milliseconds timeout) {
    return TryRunPageScript(m_dialog->Parts().page.Browser().GetWebView(), script, timeout);
}

void HostilePageTest::UserSubmits() {
    // requestSubmit() sends a trusted submit event, as the user's click does.
    // The page may have replaced getElementById; document.forms it left alone.
    ASSERT_EQ(RunPageScript("document.forms[0].requestSubmit(); 'sent'"), std::optional<std::string>("sent"));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.Submitted(); }))
        << "the window did not hear of the submission";
}

bool HostilePageTest::RunSuccessCheck() {
    const int checks = FinishedCheckCount();
    m_clock.Advance(3001);
    return m_harness.WaitForChecks(checks + 1);
}

void HostilePageTest::LetTimerRun() {
    ASSERT_TRUE(WaitForTicks(m_ticks, 3)) << "the window's timer did not tick";
}

bool HostilePageTest::MarkedSent(const std::string& directory) {
    const bool sent = m_dialog->Parts().session.Profiles().IsSent(kProfile, directory);
    const auto index = FindDirectoryEntry(m_dialog->Parts().list.GetAllTexts(), directory);
    const bool shown = index && m_dialog->Parts().list.GetText(static_cast<int>(*index)) == directory + " [sent]";
    EXPECT_EQ(sent, shown) << directory;
    return sent;
}

} // namespace vantorel::test
