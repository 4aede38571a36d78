#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/PageDriver.h"
#include "checks/PageCheckResultsWindow.h"
#include "listings/ListingResultsWindow.h"
#include "history/HistoryWindow.h"
#include "history/HistoryRecorder.h"
#include "learning/DirectoryLearner.h"
#include "browser/CBrowserCtrl.h"
#include "mainwindow/DatabaseLoadThread.h"
#include "mainwindow/DirectoryListBox.h"
#include "mainwindow/DirectoryRowMenu.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/ProfileSelector.h"
#include "mainwindow/TemplateOrderLayout.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "profiles/CProfilesConfigurator.h"
#include "session/SubmissionSession.h"

namespace vantorel {

// The main window: the browser on the left; the profile selector, the fill
// button and the directory list on the right. It wires its widgets to the
// submission session, which holds the flow's state and takes its decisions,
// and shows what the session asks of it.
class CMainDialog : public Gtk::ApplicationWindow, private SessionView {
public:
    // Messages from the window and the core go to messages; the submit watcher
    // reads clock. Start-up (reading the state file, loading the database,
    // filling the lists, opening the start page, starting the timer) runs here.
    CMainDialog(UserMessages& messages, const DataPaths& paths, const Clock& clock = DefaultClock());
    ~CMainDialog() override;

    // The menu commands.
    void OnFileExit();
    void OnManageProfiles();
    void OnUpdateDatabase();
    void OnCheckSubmissionPages();
    void OnCheckListings();
    void OnNextUnsentDirectory();
    void OnFindDirectory();
    void OnHistory();
    void OnAddDirectory();
    void OnLearnThisForm();
    void OnEditOwnDirectory();
    void OnRemoveOwnDirectory();
    void OnHelpAbout();
    void OnHelpUserGuide();
    void OnHelpSupport();

    // Writes the state file; see SubmissionSession::SaveStateFile.
    bool SaveStateFile() { return m_session.SaveStateFile(); }

    // The flow, for whoever follows it (a history, the tests).
    SubmissionSession& Session() { return m_session; }
    // Whether the directory database read at start-up is in and the list
    // filled; until then the commands that need it are insensitive.
    bool DatabaseReady() const { return m_session.DatabaseReady(); }
    // The record of the submission attempts, and its window once opened.
    HistoryRecorder& History() { return m_history; }
    HistoryWindow* OpenedHistoryWindow() { return m_historyWindow.get(); }
    // The last submission page check's results window, while it is kept.
    PageCheckResultsWindow* PageCheckResults() { return m_pageCheckResults.get(); }
    // The last listing check's results window, while there is one.
    ListingResultsWindow* ListingResults() { return m_listingResults.get(); }
    // The controls, as a user or an accessibility tool reaches them.
    CBrowserCtrl& Browser() { return m_browser; }
    DirectoryListBox& DirectoryList() { return m_listDirectories; }
    ProfileSelector& ProfileCombo() { return m_comboProfiles; }
    Gtk::Label& StatusLine() { return m_statusLine; }
    DirectoryRowMenu& RowMenu() { return m_rowMenu; }
    // Learning a new directory from a form filled by hand, and its bar.
    DirectoryLearner& Learner() { return m_learner; }

protected:
    bool on_delete_event(GdkEventAny* event) override;

private:
    static const Clock& DefaultClock();

    void BuildMenu();
    void BuildControls();
    void StartTimer();
    // The database read at start-up has arrived: the list is filled and the
    // commands that wait for it become sensitive.
    void OnDatabaseRead(DirectoryModel::ReadOutcome outcome);
    // Places the controls for a client area of cx by cy pixels.
    void OnSize(int cx, int cy);
    void OnSelchangeDirectoryList();
    void OnSelchangeProfileCombo();
    // The entry of the directory being worked on, for the commands that go on
    // from it: the list's selection, unless a find moved it there and nothing
    // opened it, when it is the current directory's entry (-1: none).
    int WorkingEntry();
    void OnFillCurrentPage();
    // The list's context menu and its commands, for the row it was opened for.
    void OnRowMenu(int row, const GdkEvent* event);
    void OpenInWebBrowser(int row);
    void CopySubmissionAddress(int row);
    // Shows how many directories the current profile has been sent to.
    void UpdateStatusLine();
    // Selects the directory's list entry and opens it, as the user's click does.
    void OpenDirectoryByName(const std::string& name);
    // Shows the history's records and the unexplained sent marks in the History window.
    void ShowHistoryRows();

    // SessionView
    void Navigate(const std::string& address) override;
    void NavigateFromDatabase(const std::string& address, const std::string& directory) override;
    std::string PageAddress() const override;
    void ShowStatus(const std::string& note) override;
    bool PageComplete() const override;
    bool PageIsHtml() const override;
    void FillPage(const std::string& planJson) override;
    void ReadAnswerPage(AnswerPage done) override;
    void ShowProfiles(const std::vector<std::string>& names, const std::string* selected) override;
    void ShowDirectoryEntries(const std::vector<std::string>& entries) override;
    void ReplaceDirectoryEntry(std::size_t index, const std::string& text) override;
    void SelectDirectoryEntry(int index) override;

    UserMessages& m_messages;
    HistoryRecorder m_history; // follows the session; made before it, gone after it
    CBrowserCtrl m_browser;
    PageDriver m_pageDriver{m_browser.GetWebView()};
    SubmissionSession m_session;
    CProfilesConfigurator m_profileManager{m_session.Profiles()};
    DatabaseLoadThread m_databaseLoad;
    std::vector<Gtk::Widget*> m_waitForDatabase; // insensitive until the database is in
    DirectoryLearner m_learner{*this, m_session, m_pageDriver, m_browser, m_messages};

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
    DirectoryRowMenu m_rowMenu;
    MainLayout m_appliedLayout;
    sigc::connection m_timer;
    std::unique_ptr<PageCheckResultsWindow> m_pageCheckResults; // the last check's results, while open
    std::unique_ptr<ListingResultsWindow> m_listingResults;     // the last listing check's results
    std::unique_ptr<HistoryWindow> m_historyWindow;             // made when first opened
};

} // namespace vantorel
