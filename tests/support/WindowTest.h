#pragma once

// The one fixture of the tests that run the real main window: a data folder
// of its own, the window made and shown over a start page, what its session
// does counted, and the user's ways of choosing directories and profiles.
// A test's own fixture adds the server it runs against.

#include "mainwindow/CMainDialog.h"
#include "support/CountingClock.h"
#include "support/MainWindowHarness.h"
#include "support/ManualClock.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vantorel::test {

class WindowTest : public ::testing::Test {
protected:
    // clockStart: the window clock's time at the start, in milliseconds.
    explicit WindowTest(std::uint32_t clockStart = 50000) : m_clock(clockStart) {}

    // The window goes before the servers the test's own fixture stops.
    void TearDown() override { m_dialog.reset(); }

    // Makes and shows the window with startPage as its start page, on this
    // clock (its reads counted), and waits until the page and the database are in.
    void StartWindowAt(const std::string& startPage, const Clock& clock);
    void StartWindowAt(const std::string& startPage) { StartWindowAt(startPage, m_clock); }

    const SubmissionSession& Session() const { return m_dialog->Parts().session; }

    // The list position of a directory's entry; fails the test when there is none.
    int IndexOf(const std::string& directory) const;
    std::string EntryOf(const std::string& directory) const;
    // A list entry or a profile chosen as the user does: the handlers run.
    void UserSelectsDirectory(int index) { m_harness.UserSelectsEntry(index); }
    void UserSelectsProfile(const std::string& name);
    // Chooses a directory's entry as the user does; it becomes the one worked on.
    void SelectDirectory(const std::string& directory);
    // The same, then waits until its page has loaded and the fill has finished.
    void ChooseDirectoryAndWaitForFill(const std::string& directory);

    bool WaitForFills(int count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return m_harness.WaitForFills(count, timeout);
    }
    // Waits until the browser shows this address (or it with a query) and has finished loading it.
    bool WaitForAddress(const std::string& address, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return m_harness.WaitForAddress(address, timeout);
    }
    // Runs a script in the page's own world; nothing when the page gives no answer in time.
    std::optional<std::string> TryPageScript(const std::string& script,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Moves the clock past the success check's delay and waits for the check to finish.
    bool RunSuccessCheck();
    // Waits until the window's timer has ticked a few times, each tick seeing
    // the clock as it is now; fails the test when it has not.
    void LetTimerRun();

    void WriteDatabase(const std::string& xml);
    void WriteStateFile(const std::string& bytes);
    std::string StateFileBytes() const { return m_harness.StateFileBytes(); }
    // Whether the state file on disk records the directory as sent for the profile.
    bool StateFileSays(const std::string& profile, const std::string& directory) const {
        return m_harness.StateFileSays(profile, directory);
    }

    // What the session reported: fills, checks, submissions.
    int FinishedFillCount() const { return m_harness.recorded.fills; }
    const FillResult& LastFillResult() const { return m_harness.recorded.lastFill; }
    int FinishedCheckCount() const { return m_harness.recorded.checks; }

    TempDir m_data;
    RecordingUserMessages m_messages;
    ManualClock m_clock;
    // The window's clock: the one it was started on, its reads counted (one per timer tick).
    CountingClock m_ticks{m_clock};
    MainWindowHarness m_harness{m_data.Path()};
    std::unique_ptr<CMainDialog>& m_dialog = m_harness.window;
};

} // namespace vantorel::test
