#include "mainwindow/CMainDialog.h"

#include "platform/Settings.h"
#include "session/SendProgress.h"
#include "widgets/CommandMenu.h"
#include "widgets/ProgramIcons.h"

#include <atk/atk.h>
#include <glibmm/main.h>

namespace vantorel {
namespace {

constexpr const char* kTitle = "Vantorel V1.0";

// The client area of the window as the template gives it, in pixels.
constexpr int kTemplateWidth = 927;
constexpr int kTemplateHeight = 645;

} // namespace

const Clock& CMainDialog::DefaultClock() {
    static const SteadyClock clock;
    return clock;
}

CMainDialog::CMainDialog(UserMessages& messages, const DataPaths& paths, const Clock& clock, WallClock wallClock)
    : m_messages(messages), m_history(messages, paths.history), m_page(paths.web),
      m_session(messages, clock, m_page, *this, paths), m_wallClock(std::move(wallClock)),
      m_listings(*this, m_session, messages, DataFolderListingFiles(paths),
                 [this](const std::string& name) { OpenDirectoryByName(name); },
                 [this] { m_historyWindow.Refresh(); m_report.Refresh(); }) {
    // The start page first, so that the engine starts up beside the window's
    // own work; the database is read on another thread meanwhile, and the
    // list is filled when it is in.
    m_page.Follow(m_session);
    m_session.BeginStart(Settings::Current().startPage);
    m_databaseLoad.Start(paths.database.string());
    set_title(kTitle);
    SetProgramIcons(*this);
    m_waitForDatabase = BuildCommandMenus(m_menuBar, *this, Commands());
    m_waitForDatabase.push_back(&m_fillButton);
    BuildControls();
    add(m_frame);
    show_all_children();
    m_session.AddObserver(m_history);
    for (Gtk::Widget* command : m_waitForDatabase) {
        command->set_sensitive(false);
    }
    m_statusLine.set_text("Loading the directory database…");
    // The client area keeps the template's size; the status line, which now
    // holds its text, adds its own height.
    int statusMinimum = 0;
    int statusNatural = 0;
    m_statusLine.get_preferred_height(statusMinimum, statusNatural);
    set_default_size(kTemplateWidth, kTemplateHeight + statusNatural);
    m_history.Open();
    StartTimer();
    // The database read at start-up has arrived: the list is filled and the
    // commands that wait for it become sensitive.
    m_databaseLoad.WhenRead([this](DirectoryModel::ReadOutcome outcome) {
        m_session.FinishStart(std::move(outcome));
        for (Gtk::Widget* command : m_waitForDatabase) {
            command->set_sensitive(true);
        }
        m_schedule.Start(); // the listing checks that have come due, in the background
    });
}

CMainDialog::~CMainDialog() {
    m_timer.disconnect();
    m_history.Finish();
    m_session.RemoveObserver(m_history);
}

MainWindowParts CMainDialog::Parts() {
    return {m_session,     m_history,   m_page,      m_listDirectories, m_comboProfiles, m_statusLine,
            m_directories, m_pageCheck, m_listings, m_historyWindow,   m_learning,      m_report, m_schedule};
}

CommandTable CMainDialog::Commands() {
    CommandTable table{{"_File", "E_xit", "", false, [this] {
                            // Exit keeps what the user did, like closing the window does.
                            Shutdown();
                            hide();
                        }}};
    // The directory commands, and the settings that read or replace the database, wait for its first read.
    AddCommands(table, m_profiles.Commands());
    AddCommands(table, m_update.Commands());
    AddCommands(table, m_directories.Commands());
    AddCommands(table, m_pageCheck.Commands());
    AddCommands(table, m_listings.Commands());
    AddCommands(table, m_schedule.Commands());
    AddCommands(table, m_historyWindow.Commands());
    AddCommands(table, m_report.Commands());
    AddCommands(table, m_learning.Commands());
    AddCommands(table, m_import.Commands());
    AddCommands(table, m_help.Commands());
    return table;
}

void CMainDialog::BuildControls() {
    m_frame.pack_start(m_menuBar, Gtk::PACK_SHRINK);
    m_frame.pack_start(m_learning.Bars(), Gtk::PACK_SHRINK); // shown only while a directory is being added or reviewed
    m_frame.pack_start(m_fieldGuard.Bar(), Gtk::PACK_SHRINK);
    m_frame.pack_start(m_clientArea, Gtk::PACK_EXPAND_WIDGET);
    m_statusLine.set_xalign(0);
    m_statusLine.set_ellipsize(Pango::ELLIPSIZE_END);
    m_statusLine.set_margin_start(6);
    m_statusLine.set_margin_end(6);
    m_statusLine.set_margin_top(2);
    m_statusLine.set_margin_bottom(2);
    m_frame.pack_start(m_statusLine, Gtk::PACK_SHRINK);

    // Tab order: browser, directory list, profile selector, fill button.
    m_clientArea.PutInOrder(m_page.Browser().Widget(), 10, 10);
    // The list scrolls within its rectangle, however many and however long its entries.
    m_listScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    m_listScroller.set_shadow_type(Gtk::SHADOW_IN);
    m_listScroller.add(m_listDirectories);
    m_clientArea.PutInOrder(m_listScroller, 690, 68);
    m_clientArea.PutInOrder(m_comboProfiles, 742, 15);
    m_clientArea.put(m_profileLabel, 696, 20);
    m_clientArea.PutInOrder(m_fillButton, 729, 41);
    m_clientArea.SetSizeHandler([this](int width, int height) { OnSize(width, height); });

    m_listDirectories.SetSelectionHandler(
        [this] { m_session.OnSelchangeDirectoryList(m_listDirectories.Selected()); });
    m_comboProfiles.SetSelectionHandler([this] {
        m_session.OnSelchangeProfileCombo(m_comboProfiles.Selected() >= 0, m_comboProfiles.SelectedText(),
                                          m_directories.WorkingEntry());
    });
    m_fillButton.signal_clicked().connect([this] { m_session.OnFillCurrentPage(); });
    // A directory opened from the database takes away the last directory's note.
    m_page.SetDatabaseNavigationHandler([this] {
        if (!m_statusNote.empty()) {
            m_statusNote.clear();
            UpdateStatusLine();
        }
    });

    m_page.Browser().Widget().get_accessible()->set_name("Web page");
    m_listDirectories.get_accessible()->set_name("Directories");
    m_comboProfiles.get_accessible()->set_name("Profile");
    m_profileLabel.set_mnemonic_widget(m_comboProfiles);
    m_fillButton.get_accessible()->set_name("Fill current page");
    m_statusLine.get_accessible()->set_name("Progress");
    atk_object_set_role(m_statusLine.get_accessible()->gobj(), ATK_ROLE_STATUSBAR);
}

void CMainDialog::OnSize(int cx, int cy) {
    const auto drawnHeight = [](Gtk::Widget& widget) {
        Gtk::Requisition minimum;
        Gtk::Requisition natural;
        widget.get_preferred_size(minimum, natural);
        return minimum.height;
    };
    // The toolkit's controls can be taller than their template rectangles.
    const MainLayout layout = SeparateStackedControls(
        ComputeMainLayout(cx, cy),
        ControlHeights{drawnHeight(m_profileLabel), drawnHeight(m_comboProfiles), drawnHeight(m_fillButton)});
    if (layout == m_appliedLayout) {
        return;
    }
    m_appliedLayout = layout;
    const auto place = [this](Gtk::Widget& widget, const LayoutRect& rect) {
        m_clientArea.Place(widget, rect.x, rect.y, rect.width, rect.height);
    };
    place(m_listScroller, layout.list);
    place(m_profileLabel, layout.profileLabel);
    place(m_fillButton, layout.fillButton);
    place(m_comboProfiles, layout.profileSelector);
    place(m_page.Browser().Widget(), layout.browser);
}

void CMainDialog::StartTimer() {
    // The timer goes on ticking while a message box shown from one of its own
    // ticks waits for the user, as the box's main loop runs; each branch
    // clears its flag before it does anything that can show one.
    const Glib::RefPtr<Glib::TimeoutSource> timer = Glib::TimeoutSource::create(100);
    timer->set_can_recurse(true);
    m_timer = timer->connect([this] {
        m_session.OnTimer();
        m_schedule.OnTick();
        m_report.OnTick();
        return true;
    });
    timer->attach(Glib::MainContext::get_default());
}

bool CMainDialog::on_delete_event(GdkEventAny*) {
    Shutdown();
    return false;
}

void CMainDialog::Shutdown() {
    m_session.SaveStateFile();
    m_timer.disconnect();
    m_history.Finish();
}

void CMainDialog::OpenDirectoryByName(const std::string& name) {
    if (m_session.OpenDirectoryByName(name)) {
        present();
    }
}

void CMainDialog::UpdateStatusLine() {
    if (!m_session.DatabaseReady()) {
        // A profile chosen meanwhile has an empty list that counts nothing:
        // the line keeps saying what is awaited.
        return;
    }
    std::string text =
        ProgressText(m_session.HaveProfile(), m_session.CurrentProfile().m_strName, m_session.Counts());
    if (!m_statusNote.empty()) {
        text += " — " + m_statusNote;
    }
    m_statusLine.set_text(text + m_schedule.Note());
}

void CMainDialog::ShowStatus(const std::string& note) {
    m_statusNote = note;
    UpdateStatusLine();
}

void CMainDialog::ShowProfiles(const std::vector<std::string>& names, const std::string* selected) {
    m_comboProfiles.Clear();
    for (const std::string& name : names) {
        m_comboProfiles.Add(name);
    }
    if (selected != nullptr) {
        m_comboProfiles.Select(m_comboProfiles.Find(*selected));
    }
}

void CMainDialog::ShowDirectoryEntries(const std::vector<std::string>& entries) {
    m_listDirectories.SetTexts(entries);
    UpdateStatusLine();
}

void CMainDialog::ReplaceDirectoryEntry(std::size_t index, const std::string& text) {
    m_listDirectories.Replace(static_cast<int>(index), text);
    UpdateStatusLine();
}

void CMainDialog::SelectDirectoryEntry(int index) {
    m_listDirectories.Select(index);
}

} // namespace vantorel
