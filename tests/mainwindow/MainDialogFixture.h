#pragma once

#include "mainwindow/CMainDialog.h"
#include "support/MainWindowHarness.h"
#include "support/CountingClock.h"
#include "support/ManualClock.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantorel::test {

// A data folder, a local web server with a start page and submission pages
// that record what was asked of them, and the real main window on top.
class MainDialogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The database: directories A, "B c", A (twice) whose submission pages
    // live on the local server under /submit/<directory>/<category>/<subcategory>.
    std::string DefaultDatabase() const;
    void WriteDatabase(const std::string& xml);
    void WriteStateFile(const std::string& bytes);
    std::string StateFileBytes() const;
    bool StateFileExists() const;

    // Creates and shows the main window and waits for the start page.
    void StartWindow();
    // Selects a list entry the way the user does (the selection handler runs).
    void UserSelectsDirectory(int index);
    // Chooses a selector entry the way the user does.
    void UserSelectsProfile(const std::string& text);
    bool WaitForPage(const std::string& uri);
    std::vector<std::string> RequestedPaths();

    TempDir m_data;
    TestHttpServer m_server;
    RecordingUserMessages m_messages;
    ManualClock m_clock{1000};
    // The window's clock, its reads counted: one per timer tick.
    CountingClock m_ticks{m_clock};
    MainWindowHarness m_harness{m_data.Path()};
    std::unique_ptr<CMainDialog>& m_dialog = m_harness.window;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

} // namespace vantorel::test
