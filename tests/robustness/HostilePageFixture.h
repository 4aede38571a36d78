#pragma once

// The real main window, with a data folder of its own and one profile, over
// the demo site's hostile directories (and its plain one to turn to after).

#include "demo-site/DemoSite.h"
#include "mainwindow/CMainDialog.h"
#include "support/MainWindowHarness.h"
#include "support/CountingClock.h"
#include "support/ManualClock.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vantorel::test {

class HostilePageTest : public ::testing::Test {
protected:
    static constexpr const char* kProfile = "Site";
    static constexpr const char* kProfileUrl = "http://example.org/";

    void SetUp() override;
    void TearDown() override;

    // Creates and shows the main window and waits for the start page.
    void StartWindow();
    // Chooses a directory in the list as the user does.
    void ChooseDirectory(const std::string& directory);
    // Chooses it and waits until its page has loaded and the fill has finished.
    void ChooseDirectoryAndWaitForFill(const std::string& directory);
    // Waits until the browser shows the site's page at this path (with its
    // query) and has finished loading it.
    bool WaitForPage(const std::string& pathAndQuery, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool WaitForFills(int count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Runs a script in the page's own world, as the page or a user's click
    // would; nothing when the page gives no answer in time.
    std::optional<std::string> RunPageScript(const std::string& script,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The user sends the page's form, then waits for the window to hear of it.
    void UserSubmits();
    // Moves the clock past the check's delay and waits for the check to finish.
    bool RunSuccessCheck();
    // Waits until the window's timer has ticked a few times, each tick seeing
    // the clock as it is now; fails the test when it has not.
    void LetTimerRun();
    // Whether the profile holds the directory as sent, and its list entry says so.
    bool MarkedSent(const std::string& directory);

    int FinishedFillCount() const { return m_harness.recorded.fills; }
    const FillResult& LastFillResult() const { return m_harness.recorded.lastFill; }
    int FinishedCheckCount() const { return m_harness.recorded.checks; }

    TempDir m_data;
    demo::DemoSite m_site;
    RecordingUserMessages m_messages;
    ManualClock m_clock{50000};
    // The window's clock, its reads counted: one per timer tick.
    CountingClock m_ticks{m_clock};
    MainWindowHarness m_harness{m_data.Path()};
    std::unique_ptr<CMainDialog>& m_dialog = m_harness.window;
};

} // namespace vantorel::test
