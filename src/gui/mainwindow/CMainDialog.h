#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "browser/BrowserPage.h"
#include "checks/PageCheckCommands.h"
#include "history/EvidenceCamera.h"
#include "history/HistoryCommands.h"
#include "import/ImportCommands.h"
#include "history/HistoryRecorder.h"
#include "learning/LearningCommands.h"
#include "listings/ListingCommands.h"
#include "mainwindow/DatabaseLoadThread.h"
#include "mainwindow/DirectoryCommands.h"
#include "mainwindow/DirectoryListBox.h"
#include "mainwindow/FieldGuardBar.h"
#include "mainwindow/HelpCommands.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/ProfileSelector.h"
#include "mainwindow/TemplateOrderLayout.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "profiles/ProfileCommands.h"
#include "report/ListingScheduleCommands.h"
#include "report/ReportCommands.h"
#include "session/SubmissionSession.h"
#include "update/UpdateCommands.h"

namespace vantorel {

class CMainDialog;

// What the window wires together: the session, the page, the controls that
// show the session, and each subsystem's commands. For whoever drives the
// window from outside as a user would, and checks what each part did.
struct MainWindowParts {
    SubmissionSession& session;
    HistoryRecorder& history;
    BrowserPage& page;
    DirectoryListBox& list;
    ProfileSelector& profileSelector;
    Gtk::Label& statusLine;
    DirectoryCommands& directories;
    PageCheckCommands& pageCheck;
    ListingCommands& listings;
    HistoryCommands& historyWindow;
    LearningCommands& learning;
    ReportCommands& report;
    ListingScheduleCommands& schedule;
};

// The main window: the browser on the left; the profile selector, the fill
// button and the directory list on the right; the menus, built from the
// commands each subsystem gives. It wires the widgets to the submission
// session, which holds the flow's state and takes its decisions, and shows
// what the session asks it to show.
class CMainDialog : public Gtk::ApplicationWindow, private SessionDisplay {
public:
    // Messages from the window and the core go to messages; the submit watcher
    // reads clock; the statuses' ages, the report's date and the listing
    // schedule read wallClock, each timer tick. Start-up (reading the state
    // file, loading the database, filling the lists, opening the start page,
    // starting the timer) runs here.
    CMainDialog(UserMessages& messages, const DataPaths& paths, const Clock& clock = DefaultClock(),
                WallClock wallClock = SystemWallClock());
    ~CMainDialog() override;

    MainWindowParts Parts();

protected:
    bool on_delete_event(GdkEventAny* event) override;

private:
    static const Clock& DefaultClock();

    CommandTable Commands();
    void BuildControls();
    void StartTimer();
    // Writes the state file and stops the timer and the history: closing the
    // window and File > Exit both end here.
    void Shutdown();
    // Places the controls for a client area of cx by cy pixels.
    void OnSize(int cx, int cy);
    // Opens a directory named by a results window or the history, and brings
    // the window to the front.
    void OpenDirectoryByName(const std::string& name);
    // Shows how many directories the current profile has been sent to.
    void UpdateStatusLine();

    // SessionDisplay
    void ShowStatus(const std::string& note) override;
    void ShowProfiles(const std::vector<std::string>& names, const std::string* selected) override;
    void ShowDirectoryEntries(const std::vector<std::string>& entries) override;
    void ReplaceDirectoryEntry(std::size_t index, const std::string& text) override;
    void SelectDirectoryEntry(int index) override;

    UserMessages& m_messages;
    HistoryRecorder m_history; // follows the session; made before it, gone after it
    BrowserPage m_page;
    SubmissionSession m_session;
    DatabaseLoadThread m_databaseLoad;

    // The window's frame and controls.
    Gtk::Box m_frame{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar m_menuBar;
    TemplateOrderLayout m_clientArea;
    DirectoryListBox m_listDirectories;
    Gtk::ScrolledWindow m_listScroller; // scroll bars for the directory list
    ProfileSelector m_comboProfiles;
    Gtk::Label m_profileLabel{"Profile:"};
    Gtk::Button m_fillButton{"_Fill current page", true};
    Gtk::Label m_statusLine; // below the client area: the current profile's progress
    std::string m_statusNote; // after the progress: why the last directory's page was left alone
    MainLayout m_appliedLayout;
    sigc::connection m_timer;
    WallClock m_wallClock;

    // The commands, each subsystem's own.
    ReportCommands m_report{*this, m_history, m_session, m_messages,
                            [this](const std::string& name) { OpenDirectoryByName(name); }, m_wallClock};
    DirectoryCommands m_directories{*this, m_session, m_listDirectories, m_messages, m_report};
    ProfileCommands m_profiles{*this, m_session, m_messages, [this] { return m_directories.WorkingEntry(); }};
    PageCheckCommands m_pageCheck{*this, m_session, m_messages,
                                  [this](const std::string& name) { OpenDirectoryByName(name); }};
    HistoryCommands m_historyWindow{*this, m_history, m_session,
                                    [this](const std::string& name) { OpenDirectoryByName(name); }};
    ListingCommands m_listings;
    LearningCommands m_learning{*this, m_session, m_page, m_messages, [this] { return m_listDirectories.Selected(); }};
    UpdateCommands m_update{*this, m_session, m_messages, m_statusLine};
    HelpCommands m_help{*this, m_page.Browser()};
    FieldGuardBar m_fieldGuard{m_session}; // above the page, after a fill that needs a look
    ImportCommands m_import{*this, m_session, m_messages, [this](const std::string& name) { OpenDirectoryByName(name); }};
    EvidenceCamera m_evidence{m_page, m_session, m_messages}; // pictures of each submission and its answer
    // The listing checks on a schedule; their progress goes on the status line.
    ListingScheduleCommands m_schedule{m_session, m_messages, [this] { UpdateStatusLine(); },
                                       [this] { m_historyWindow.Refresh(); m_report.Refresh(); }, m_wallClock};
    std::vector<Gtk::Widget*> m_waitForDatabase; // insensitive until the database is in
};

} // namespace vantorel
