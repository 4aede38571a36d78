#pragma once

// The whole program's page automation end to end: the real main window with
// its WebKit browser, a data folder of its own, and the demo directory site on
// 127.0.0.1 whose pages the window fills and whose answers it checks.

#include "demo-site/DemoSite.h"
#include "mainwindow/CMainDialog.h"
#include "support/CountingClock.h"
#include "support/ManualClock.h"
#include "support/RecordingUserMessages.h"
#include "profiles/CProfile.h"
#include "support/MainWindowHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::test {

// The two stored profiles. Acme is current at start; its texts hold markup
// characters, quotes and non-ASCII letters, which must reach the page as they are.
CProfile AcmeProfile();
CProfile BravoProfile();

class E2eTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The state file: Acme current, Acme and Bravo stored, nothing sent.
    std::string InitialStateFile() const;
    void WriteDatabase(const std::string& xml);
    std::string StateFileBytes() const;
    // Whether the state file on disk records the directory as sent for the profile.
    bool StateFileSays(const std::string& profile, const std::string& directory) const;

    // Creates and shows the main window on the given clock and waits for the
    // start page (the site's page at m_startPath).
    void StartWindow(const Clock& clock);
    void StartWindow() { StartWindow(m_clock); }

    // The list position of a directory's entry; fails the test when there is none.
    int IndexOf(const std::string& directory) const;
    std::string EntryOf(const std::string& directory) const;
    // Chooses a directory in the list as the user does, then waits until its
    // page has loaded and the automatic fill has finished.
    void ChooseDirectory(const std::string& directory);
    void UserSelectsProfile(const std::string& name);
    // The button as the user presses it.
    void PressFillButton();
    // Waits for the next fill to finish, the one started by what came before.
    bool WaitForFills(int count);

    // Runs a script in the page's own world and gives its result as text.
    std::string RunPageScript(const std::string& script);
    // The value of the page element with this id, as the page sees it.
    std::string PageValue(const std::string& id);
    // Clicks a button of the page, as the user's click would reach the page.
    void ClickInPage(const std::string& buttonId);
    // Waits until the browser shows the page at this address (with any query)
    // and has finished loading it.
    bool WaitForAddress(const std::string& address, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The same for the demo site's page at this path.
    bool WaitForPage(const std::string& path) { return WaitForAddress(m_site.Url(path)); }
    // The user goes back to the page before and presses the fill button there.
    void GoBackAndRefill(const std::string& path);
    // Clicks the submission form's button and waits until the page has
    // reported the submission and the answer page (at answerPath) has loaded.
    void SubmitAndWaitForAnswer(const std::string& answerPath = "/answer/ok");
    // Waits until the window's timer has ticked a few times after this call,
    // each tick seeing the clock as it is now; fails the test when it has not.
    void LetTimerRun();

    // What the session reported: fills, checks, submissions.
    int FinishedFillCount() const { return m_harness.recorded.fills; }
    const FillResult& LastFillResult() const { return m_harness.recorded.lastFill; }
    int FinishedCheckCount() const { return m_harness.recorded.checks; }
    const SubmissionSession& Session() const { return m_dialog->Parts().session; }

    TempDir m_data;
    demo::DemoSite m_site;
    RecordingUserMessages m_messages;
    ManualClock m_clock{50000};
    SteadyClock m_steadyClock;
    // The window's clock: the one StartWindow was given, its reads counted.
    CountingClock m_ticks{m_clock};
    MainWindowHarness m_harness{m_data.Path()};
    std::unique_ptr<CMainDialog>& m_dialog = m_harness.window;
    std::string m_startPath = "/";
};

} // namespace vantorel::test
