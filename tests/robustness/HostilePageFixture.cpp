#include "HostilePageFixture.h"

#include "automation/DirectoryListEntry.h"
#include "demo-site/HostilePages.h"
#include "support/GuiTestSupport.h"
#include "support/PageScript.h"

#include <webkit2/webkit2.h>

#include <cstdlib>

namespace vantorel::test {

void HostilePageTest::SetUp() {
    m_site.Start();
    WriteFileBytes(m_data / "dirdata.xml", demo::HostileDirdataXml(m_site.BaseUrl()));
    // One profile, current: name, then address, title, description, category,
    // subcategory, keywords, e-mail, first and last name; nothing sent yet.
    WriteFileBytes(m_data / "sv.dat", std::string(kProfile) + "\n1\n" + kProfile + "\n" + kProfileUrl +
                                          "\nExample title\nExample description\n\n\n\nowner@example.org\nAda\n"
                                          "Lovelace\n0\n");
    ::setenv("VANTOREL_DATA_DIR", m_data.Path().c_str(), 1);
    ::setenv("VANTOREL_START_PAGE", m_site.Url("/").c_str(), 1);
}

void HostilePageTest::TearDown() {
    m_dialog.reset();
    m_site.Stop();
    ::unsetenv("VANTOREL_DATA_DIR");
    ::unsetenv("VANTOREL_START_PAGE");
}

void HostilePageTest::StartWindow() {
    m_dialog = std::make_unique<CMainDialog>(m_messages, m_clock);
    m_dialog->show();
    ASSERT_TRUE(WaitForPage("/"));
    ASSERT_TRUE(m_dialog->HaveProfile());
}

void HostilePageTest::ChooseDirectory(const std::string& directory) {
    const auto index = FindDirectoryEntry(m_dialog->DirectoryList().GetAllTexts(), directory);
    ASSERT_TRUE(index.has_value()) << directory;
    m_dialog->DirectoryList().get_selection()->select(Gtk::TreeModel::Path(std::to_string(*index)));
    ASSERT_EQ(m_dialog->CurrentDirectory(), directory);
}

void HostilePageTest::ChooseDirectoryAndWaitForFill(const std::string& directory) {
    const int fills = m_dialog->FinishedFillCount();
    ChooseDirectory(directory);
    ASSERT_TRUE(WaitForFills(fills + 1)) << "no fill finished on the page of " << directory;
}

bool HostilePageTest::WaitForPage(const std::string& pathAndQuery, std::chrono::milliseconds timeout) {
    const std::string address = m_site.Url(pathAndQuery);
    return PumpUntil(
        [&] {
            return m_dialog->Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE &&
                   m_dialog->Browser().GetUri() == address;
        },
        timeout);
}

bool HostilePageTest::WaitForFills(int count, std::chrono::milliseconds timeout) {
    return PumpUntil([&] { return m_dialog->FinishedFillCount() >= count; }, timeout);
}

std::optional<std::string> HostilePageTest::RunPageScript(const std::string& script,
                                                          std::chrono::milliseconds timeout) {
    return TryRunPageScript(m_dialog->Browser().GetWebView(), script, timeout);
}

void HostilePageTest::UserSubmits() {
    // requestSubmit() sends a trusted submit event, as the user's click does.
    // The page may have replaced getElementById; document.forms it left alone.
    ASSERT_EQ(RunPageScript("document.forms[0].requestSubmit(); 'sent'"), std::optional<std::string>("sent"));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Submitted(); })) << "the window did not hear of the submission";
}

bool HostilePageTest::RunSuccessCheck() {
    const int checks = m_dialog->FinishedCheckCount();
    m_clock.Advance(3001);
    return PumpUntil([&] { return m_dialog->FinishedCheckCount() > checks; }, std::chrono::seconds(60));
}

bool HostilePageTest::MarkedSent(const std::string& directory) {
    const bool sent = m_dialog->ProfileManager().GetProfiles().IsSent(kProfile, directory);
    const auto index = FindDirectoryEntry(m_dialog->DirectoryList().GetAllTexts(), directory);
    const bool shown = index && m_dialog->DirectoryList().GetText(static_cast<int>(*index)) == directory + " [sent]";
    EXPECT_EQ(sent, shown) << directory;
    return sent;
}

} // namespace vantorel::test
