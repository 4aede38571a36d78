#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/PageDriver.h"
#include "checks/CPageCheckResultsWindow.h"
#include "directorydb/CDirectoryDatabase.h"
#include "mainwindow/CBrowserCtrl.h"
#include "mainwindow/DirectoryListBox.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/ProfileSelector.h"
#include "mainwindow/TemplateOrderLayout.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "profiles/CProfile.h"
#include "profiles/CProfilesConfigurator.h"
#include "profiles/StateFileKeeper.h"

namespace vantorel {

// The main window: the browser on the left; the profile selector, the fill
// button and the directory list on the right. It owns the program's working
// state for its whole life and hands each piece of work to the subsystem that
// owns it.
class CMainDialog : public Gtk::ApplicationWindow {
public:
    // Messages from the window and the core go to messages; the submit watcher
    // reads clock. Start-up (reading the state file, loading the database,
    // filling the lists, opening the start page, starting the timer) runs here.
    explicit CMainDialog(UserMessages& messages, const Clock& clock = DefaultClock());
    ~CMainDialog() override;

    // Writes the state file: line 1 the current profile's name (empty when no
    // profile is current), then every profile. A failed write is shown to the
    // user; returns whether the file was written. Nothing is written over a
    // state file that could not be read at start-up.
    bool SaveStateFile();

    void OnSelchangeDirectoryList();
    void OnSelchangeProfileCombo();
    void OnFileExit();
    void OnManageProfiles();
    void OnUpdateDatabase();
    void OnCheckSubmissionPages();
    void OnHelpAbout();
    void OnHelpUserGuide();
    void OnHelpSupport();
    void OnFillCurrentPage();
    // The hooked form was submitted.
    void OnEvent();
    // Fills the shown page from the current profile, for the current directory.
    void FillForm();
    // Looks for the current directory's success text in the shown page.
    void CheckSubmitResult();

    // What the window shows and holds, for tests and accessibility tools.
    CBrowserCtrl& Browser() { return m_browser; }
    DirectoryListBox& DirectoryList() { return m_listDirectories; }
    ProfileSelector& ProfileCombo() { return m_comboProfiles; }
    CProfilesConfigurator& ProfileManager() { return m_profileManager; }
    const CProfile& CurrentProfile() const { return m_currentProfile; }
    bool HaveProfile() const { return m_bHaveProfile; }
    const std::string& CurrentDirectory() const { return m_strCurrentDirectory; }
    bool FillPending() const { return m_bFillPending; }
    bool Submitted() const { return m_bSubmitted; }
    uint32_t SubmitTime() const { return m_dwSubmitTime; }
    PageDriver& Page() { return m_pageDriver; }
    // The outcome of the last fill that finished, and how many have finished.
    const FillResult& LastFillResult() const { return m_lastFill; }
    int FinishedFillCount() const { return m_finishedFills; }
    // How many success checks have run to their end.
    int FinishedCheckCount() const { return m_finishedChecks; }
    // The rectangles last applied to the controls, in client-area pixels.
    const MainLayout& AppliedLayout() const { return m_appliedLayout; }

protected:
    bool on_delete_event(GdkEventAny* event) override;

private:
    static const Clock& DefaultClock();

    void BuildMenu();
    void BuildControls();
    void OnInitDialog();
    // Places the controls for a client area of cx by cy pixels.
    void OnSize(int cx, int cy);
    bool OnTimer();
    void FillBranch();
    void OutcomeBranch();
    // Records a success: the sent mark in the profile list, the entry rewritten
    // in place and selected, and the state file written at once.
    void MarkSent(const std::string& profileName, const std::string& directory);
    // Rebuilds the directory list with the marks of the named profile (no
    // marks while no profile is current).
    void FillDirectoryList(const std::string& profileName);

    UserMessages& m_messages;
    const Clock& m_clock;

    // The program's working state.
    StateFileKeeper m_stateFile;
    CProfilesConfigurator m_profileManager;
    CProfile m_currentProfile;
    CDirectoryDatabase m_database;
    bool m_bHaveProfile = false;
    std::string m_strCurrentDirectory;
    CBrowserCtrl m_browser;
    DirectoryListBox m_listDirectories;
    bool m_bFillPending = false;
    bool m_bSubmitted = false;
    uint32_t m_dwSubmitTime = 0;
    ProfileSelector m_comboProfiles;
    PageDriver m_pageDriver{m_browser.GetWebView()};
    FillResult m_lastFill;
    int m_finishedFills = 0;
    int m_finishedChecks = 0;

    // The window's frame.
    Gtk::Box m_frame{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar m_menuBar;
    TemplateOrderLayout m_clientArea;
    Gtk::ScrolledWindow m_listScroller; // scroll bars for the directory list
    Gtk::Label m_profileLabel{"Profile:"};
    Gtk::Button m_fillButton{"_Fill current page", true};
    MainLayout m_appliedLayout;
    sigc::connection m_timer;
    std::unique_ptr<CPageCheckResultsWindow> m_pageCheckResults; // the last check's results, while open
};

} // namespace vantorel
