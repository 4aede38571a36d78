/*
 * Sets up and drives the hostile-page fixture. SetUp starts the demo site and writes its hostile
 * directory data and a state file holding one current profile. StartWindow opens the main window
 * on the site's root. The other helpers pump the event loop until the browser or the session
 * reaches the state they wait for. TearDown closes the window through WindowTest before it stops
 * the site.
 */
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
    // The window goes first, while the site is still serving.
    WindowTest::TearDown();
    m_site.Stop();
}

void HostilePageTest::StartWindow() {
    StartWindowAt(m_site.Url("/"));
    ASSERT_TRUE(Session().HaveProfile());
}

bool HostilePageTest::WaitForPage(const std::string& pathAndQuery, std::chrono::milliseconds timeout) {
    const std::string address = m_site.Url(pathAndQuery);
    return PumpUntil(
        [&] {
            // Both tests are needed: a complete ready state alone may belong to an earlier page,
            // and a matching URI alone may still be loading.
            return m_dialog->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE &&
                   m_dialog->Parts().page.Browser().GetUri() == address;
        },
        timeout);
}

void HostilePageTest::UserSubmits() {
    // requestSubmit() sends a trusted submit event, as the user's click does.
    // The page may have replaced getElementById; document.forms it left alone.
    ASSERT_EQ(TryPageScript("document.forms[0].requestSubmit(); 'sent'"), std::optional<std::string>("sent"));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().session.Submitted(); }))
        << "the window did not hear of the submission";
}

bool HostilePageTest::MarkedSent(const std::string& directory) {
    const bool sent = m_dialog->Parts().session.Profiles().IsSent(kProfile, directory);
    const auto index = FindDirectoryEntry(m_dialog->Parts().list.Texts(), directory);
    // A directory missing from the list counts as not shown, so it disagrees with a profile that
    // holds it as sent.
    const bool shown = index && m_dialog->Parts().list.Text(static_cast<int>(*index)) == directory + " [sent]";
    EXPECT_EQ(sent, shown) << directory;
    return sent;
}

} // namespace vantorel::test
