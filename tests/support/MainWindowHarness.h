#pragma once

// The real main window for a test or a benchmark: a data folder of its own,
// the window made and shown, and what its submission session does, counted.

#include "mainwindow/CMainDialog.h"
#include "profiles/CProfile.h"
#include "support/SampleProfile.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vantorel::test {

// Counts what the session reports.
class SessionRecorder : public SessionObserver {
public:
    void OnDirectoryOpened(const std::string&, const std::string&, const std::string&) override { ++opened; }
    void OnPageFilled(const FillResult& result) override {
        ++fills;
        lastFill = result;
    }
    void OnFormSubmitted() override { ++submissions; }
    void OnAnswerChecked(const std::string&, const std::string&, bool, bool, const std::string&) override { ++checks; }
    void OnMarkedSent(const std::string&, const std::string&) override { ++marks; }

    int opened = 0;
    int fills = 0;
    FillResult lastFill;
    int submissions = 0;
    int checks = 0;
    int marks = 0;
};

class MainWindowHarness {
public:
    // The window will keep its data in dataFolder (VANTOREL_DATA_DIR).
    explicit MainWindowHarness(std::filesystem::path dataFolder);
    // The window goes first, then the environment it was given.
    ~MainWindowHarness();
    MainWindowHarness(const MainWindowHarness&) = delete;
    MainWindowHarness& operator=(const MainWindowHarness&) = delete;

    // Makes and shows the window with startPage as its start page, follows its
    // session (the counts start again from zero), and waits until the start
    // page has loaded and the database is in. False when they did not.
    bool Start(UserMessages& messages, const Clock& clock, const std::string& startPage);

    std::unique_ptr<CMainDialog> window;
    SessionRecorder recorded;
    // The wall clock the window is made with (the statuses' ages, the listing
    // schedule); set before Start().
    WallClock wallClock = SystemWallClock();

    // Waits until the browser shows this address (or it with a query) and has
    // finished loading it.
    bool WaitForAddress(const std::string& address, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    bool WaitForFills(int count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    bool WaitForChecks(int count, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

    // The list position of a directory's entry.
    std::optional<int> IndexOf(const std::string& directory) const;
    // A list entry or a profile chosen the way the user does: the handlers run.
    void UserSelectsEntry(int index) const;
    bool UserSelectsProfile(const std::string& name) const;

    std::string StateFileBytes() const;
    // Whether the state file on disk records the directory as sent for the profile.
    bool StateFileSays(const std::string& profile, const std::string& directory) const;

private:
    std::filesystem::path m_dataFolder;
};

} // namespace vantorel::test
