#include "mainwindow/CMainDialog.h"

#include "automation/DirectoryListEntry.h"
#include "checks/PageCheckCommand.h"
#include "history/HistoryReport.h"
#include "listings/ListingCheckCommand.h"
#include "learning/OwnDirectoryCommands.h"
#include "mainwindow/CAboutDialog.h"
#include "platform/AddressText.h"
#include "platform/GLibPointers.h"
#include "platform/Settings.h"
#include "session/SendProgress.h"
#include "update/CUpdateDialog.h"
#include "update/UpdateOutcome.h"

#include <gdkmm/pixbuf.h>
#include <atk/atk.h>
#include <glibmm/main.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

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

CMainDialog::CMainDialog(UserMessages& messages, const DataPaths& paths, const Clock& clock)
    : m_messages(messages), m_history(messages, paths.history),
      m_session(messages, clock, *this, paths),
      m_rowMenu(DirectoryRowMenu::Commands{
          [this](int row) { m_listDirectories.SelectAsUser(row); },
          [this](int row) { OpenInWebBrowser(row); },
          [this](int row) { CopySubmissionAddress(row); },
          [this](int row) { m_session.MarkSentByHand(row, m_listDirectories.GetCurSel()); },
          [this](int row) { m_session.UnmarkByHand(row, m_listDirectories.GetCurSel()); },
      }) {
    // The start page first, so that the engine starts up beside the window's
    // own work; the database is read on another thread meanwhile, and the
    // list is filled when it is in.
    m_session.BeginStart(Settings::Current().startPage);
    m_databaseLoad.Start(paths.database.string());
    set_title(kTitle);
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons;
    for (const char* size : {"16", "32", "48", "64", "128"}) {
        icons.push_back(
            Gdk::Pixbuf::create_from_resource(std::string("/org/vantorel/Vantorel/icons/vantorel-") + size + ".png"));
    }
    set_icon_list(icons);
    Gtk::Window::set_default_icon_list(icons);
    BuildMenu();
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
    m_history.SetRecordedHandler([this] {
        if (m_historyWindow && m_historyWindow->get_visible()) {
            ShowHistoryRows();
        }
    });
    StartTimer();
    m_databaseLoad.WhenRead([this](DirectoryModel::ReadOutcome outcome) { OnDatabaseRead(std::move(outcome)); });
}

void CMainDialog::OnDatabaseRead(DirectoryModel::ReadOutcome outcome) {
    m_session.FinishStart(std::move(outcome));
    for (Gtk::Widget* command : m_waitForDatabase) {
        command->set_sensitive(true);
    }
}

CMainDialog::~CMainDialog() {
    m_timer.disconnect();
    m_history.Finish();
    m_session.RemoveObserver(m_history);
}

void CMainDialog::BuildMenu() {
    struct Item {
        const char* menu;
        const char* label;
        void (CMainDialog::*handler)();
        const char* accelerator = nullptr; // GTK's syntax, shown in the menu
    };
    const Item items[] = {
        {"_File", "E_xit", &CMainDialog::OnFileExit},
        {"_Settings", "Manage Profiles", &CMainDialog::OnManageProfiles},
        {"_Settings", "Update Directory Database", &CMainDialog::OnUpdateDatabase},
        {"_Directories", "_Next Unsent Directory", &CMainDialog::OnNextUnsentDirectory, "<Control>Page_Down"},
        {"_Directories", "_Find…", &CMainDialog::OnFindDirectory, "<Control>f"},
        {"_Directories", "_Check Submission Pages…", &CMainDialog::OnCheckSubmissionPages, "<Control><Shift>k"},
        {"_Directories", "Check _Listings…", &CMainDialog::OnCheckListings, "<Control><Shift>l"},
        {"_Directories", "_History", &CMainDialog::OnHistory, "<Control><Shift>h"},
        {"_Directories", "_Add Directory…", &CMainDialog::OnAddDirectory, "<Control><Shift>a"},
        {"_Directories", "Learn _This Form", &CMainDialog::OnLearnThisForm, "<Control><Shift>t"},
        {"_Directories", "_Edit Own Directory…", &CMainDialog::OnEditOwnDirectory, "<Control><Shift>e"},
        {"_Directories", "_Remove Own Directory", &CMainDialog::OnRemoveOwnDirectory, "<Control><Shift>Delete"},
        {"_Help", "User Guide", &CMainDialog::OnHelpUserGuide},
        {"_Help", "Support", &CMainDialog::OnHelpSupport},
        {"_Help", "_About Vantorel", &CMainDialog::OnHelpAbout},
    };
    auto accelerators = Gtk::AccelGroup::create();
    add_accel_group(accelerators);
    Gtk::Menu* current = nullptr;
    std::string currentName;
    for (const Item& item : items) {
        if (current == nullptr || currentName != item.menu) {
            auto* top = Gtk::manage(new Gtk::MenuItem(item.menu, true));
            current = Gtk::manage(new Gtk::Menu());
            top->set_submenu(*current);
            m_menuBar.append(*top);
            currentName = item.menu;
        }
        auto* entry = Gtk::manage(new Gtk::MenuItem(item.label, true));
        entry->signal_activate().connect(sigc::mem_fun(*this, item.handler));
        if (item.accelerator != nullptr) {
            guint key = 0;
            Gdk::ModifierType mods{};
            Gtk::AccelGroup::parse(item.accelerator, key, mods);
            entry->add_accelerator("activate", accelerators, key, mods, Gtk::ACCEL_VISIBLE);
        }
        current->append(*entry);
        // The directory commands, and the settings that read or replace the
        // database, wait for the database read at start-up.
        if (std::string(item.menu) == "_Directories" || item.handler == &CMainDialog::OnManageProfiles ||
            item.handler == &CMainDialog::OnUpdateDatabase) {
            m_waitForDatabase.push_back(entry);
        }
    }
    m_waitForDatabase.push_back(&m_fillButton);
}

void CMainDialog::BuildControls() {
    m_frame.pack_start(m_menuBar, Gtk::PACK_SHRINK);
    m_frame.pack_start(m_learner.Bar(), Gtk::PACK_SHRINK); // shown only while a directory is being added
    m_frame.pack_start(m_clientArea, Gtk::PACK_EXPAND_WIDGET);
    m_statusLine.set_xalign(0);
    m_statusLine.set_ellipsize(Pango::ELLIPSIZE_END);
    m_statusLine.set_margin_start(6);
    m_statusLine.set_margin_end(6);
    m_statusLine.set_margin_top(2);
    m_statusLine.set_margin_bottom(2);
    m_frame.pack_start(m_statusLine, Gtk::PACK_SHRINK);

    // Tab order: browser, directory list, profile selector, fill button.
    m_clientArea.PutInOrder(m_browser.Widget(), 10, 10);
    // The list scrolls within its rectangle, however many and however long its entries.
    m_listScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    m_listScroller.set_shadow_type(Gtk::SHADOW_IN);
    m_listScroller.add(m_listDirectories);
    m_clientArea.PutInOrder(m_listScroller, 690, 68);
    m_clientArea.PutInOrder(m_comboProfiles, 742, 15);
    m_clientArea.put(m_profileLabel, 696, 20);
    m_clientArea.PutInOrder(m_fillButton, 729, 41);
    m_clientArea.SetSizeHandler([this](int width, int height) { OnSize(width, height); });

    m_listDirectories.SetSelectionHandler([this] { OnSelchangeDirectoryList(); });
    m_listDirectories.SetRowMenuHandler([this](int row, const GdkEvent* event) { OnRowMenu(row, event); });
    m_listDirectories.SetHostSource([this](int row) { return WebAddressHost(m_session.SubmissionAddress(row)); });
    m_listDirectories.SetSkippedSource([this](int row) { return m_session.IsSkipped(row); });
    m_comboProfiles.SetSelectionHandler([this] { OnSelchangeProfileCombo(); });
    m_fillButton.signal_clicked().connect(sigc::mem_fun(*this, &CMainDialog::OnFillCurrentPage));
    m_pageDriver.signal_submitted().connect([this] { m_session.OnEvent(); });

    m_browser.Widget().get_accessible()->set_name("Web page");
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
    place(m_browser.Widget(), layout.browser);
}

void CMainDialog::StartTimer() {
    // The timer goes on ticking while a message box shown from one of its own
    // ticks waits for the user, as the box's main loop runs; each branch
    // clears its flag before it does anything that can show one.
    const Glib::RefPtr<Glib::TimeoutSource> timer = Glib::TimeoutSource::create(100);
    timer->set_can_recurse(true);
    m_timer = timer->connect([this] {
        m_session.OnTimer();
        return true;
    });
    timer->attach(Glib::MainContext::get_default());
}

bool CMainDialog::on_delete_event(GdkEventAny*) {
    m_session.SaveStateFile();
    m_timer.disconnect();
    m_history.Finish();
    return false;
}

void CMainDialog::OnFileExit() {
    // Exit keeps what the user did, like closing the window does.
    m_session.SaveStateFile();
    m_timer.disconnect();
    m_history.Finish();
    hide();
}

void CMainDialog::OnSelchangeDirectoryList() {
    m_session.OnSelchangeDirectoryList(m_listDirectories.GetCurSel());
}

void CMainDialog::OnSelchangeProfileCombo() {
    m_session.OnSelchangeProfileCombo(m_comboProfiles.GetCurSel() >= 0, m_comboProfiles.GetSelectedText(),
                                      WorkingEntry());
}

int CMainDialog::WorkingEntry() {
    if (!m_listDirectories.FindMovedSelection()) {
        return m_listDirectories.GetCurSel();
    }
    // A find moved the selection without opening anything: the directory
    // being worked on is still the one opened last.
    const std::string& current = m_session.CurrentDirectory();
    const std::optional<std::size_t> entry =
        current.empty() ? std::nullopt : FindDirectoryEntry(m_session.DirectoryEntries(), current);
    return entry ? static_cast<int>(*entry) : -1;
}

void CMainDialog::OnFillCurrentPage() {
    m_session.OnFillCurrentPage();
}

void CMainDialog::OnManageProfiles() {
    // The database may have been updated since the last time.
    CategoryChoices choices(m_session.Database().Model());
    choices.AddDirectories(m_session.Database().OwnModel());
    m_profileManager.SetCategoryChoices(choices);
    m_profileManager.DoModal(*this);
    m_session.OnProfilesEdited(WorkingEntry());
}

void CMainDialog::OnCheckSubmissionPages() {
    const CProfile profile = m_session.HaveProfile() ? m_session.CurrentProfile() : CProfile();
    // A result row opens its directory as a click on its list entry does.
    m_pageCheckResults = RunPageCheck(*this, m_messages, m_session.Paths().database.string(), profile,
                                      [this](const std::string& name) { OpenDirectoryByName(name); });
}

void CMainDialog::OnCheckListings() {
    if (!m_session.HaveProfile()) {
        Gtk::MessageDialog message(*this, "Choose a profile first", false, Gtk::MESSAGE_INFO);
        message.set_title("Check Listings");
        message.set_secondary_text("The listing check looks for the current profile's site.");
        message.run();
        return;
    }
    // The marks live in the profile list; the current profile is a copy of its fields.
    CProfile profile = m_session.CurrentProfile();
    m_session.Profiles().FindProfile(profile.m_strName, profile);
    m_listingResults = RunListingCheck(*this, m_messages, profile, DataFolderListingFiles(m_session.Paths()),
                                       [this](const std::string& name) { OpenDirectoryByName(name); });
    // Live findings are new history records.
    if (m_historyWindow && m_historyWindow->get_visible()) {
        ShowHistoryRows();
    }
}

void CMainDialog::OpenDirectoryByName(const std::string& name) {
    if (std::optional<std::size_t> entry = FindDirectoryEntry(m_listDirectories.GetAllTexts(), name)) {
        m_listDirectories.SetCurSel(static_cast<int>(*entry));
        OnSelchangeDirectoryList();
        present();
    }
}

void CMainDialog::OnHistory() {
    if (!m_historyWindow) {
        m_historyWindow =
            std::make_unique<HistoryWindow>(*this, [this](const std::string& name) { OpenDirectoryByName(name); });
    }
    ShowHistoryRows();
    m_historyWindow->present();
}

void CMainDialog::ShowHistoryRows() {
    std::vector<AttemptRecord> records;
    std::string note;
    if (m_history.NotStarted()) {
        // Nothing recorded yet: the sent marks are the whole story.
    } else if (!m_history.Store().IsOpen()) {
        note = "The submission history could not be opened: only the sent marks are shown.";
    } else if (!m_history.Store().ReadAll(records, note)) {
        note += " Only the sent marks are shown.";
    }
    std::vector<std::string> names;
    m_session.Profiles().GetProfileNames(names);
    m_historyWindow->SetRows(BuildHistoryRows(records, m_session.Profiles()), names, note);
}

void CMainDialog::OnNextUnsentDirectory() {
    m_session.OpenNextUnsent(WorkingEntry());
}

void CMainDialog::OnFindDirectory() {
    m_listDirectories.StartFind();
}

void CMainDialog::OnAddDirectory() {
    m_learner.OnAddDirectory();
}

void CMainDialog::OnLearnThisForm() {
    m_learner.OnLearnThisForm();
}

void CMainDialog::OnEditOwnDirectory() {
    EditOwnDirectory(*this, m_session, m_messages, m_listDirectories.GetCurSel());
}

void CMainDialog::OnRemoveOwnDirectory() {
    RemoveOwnDirectory(*this, m_session, m_messages, m_listDirectories.GetCurSel());
}

void CMainDialog::OnRowMenu(int row, const GdkEvent* event) {
    const std::vector<std::string>& entries = m_session.DirectoryEntries();
    if (row < 0 || static_cast<std::size_t>(row) >= entries.size()) {
        return;
    }
    const bool sent = EntryShowsSent(entries[static_cast<std::size_t>(row)]);
    m_rowMenu.PopupFor(m_listDirectories, row, event, m_session.CanMarkByHand(), sent,
                       IsWebAddress(m_session.SubmissionAddress(row)));
}

void CMainDialog::OpenInWebBrowser(int row) {
    const std::string address = m_session.SubmissionAddress(row);
    // Only web addresses go to the desktop: a database entry must not start
    // whatever program handles some other scheme.
    if (!IsWebAddress(address)) {
        return;
    }
    GError* rawError = nullptr;
    if (!gtk_show_uri_on_window(Gtk::Window::gobj(), address.c_str(), GDK_CURRENT_TIME, &rawError)) {
        const GErrorPtr error(rawError);
        const std::string reason = error ? error->message : "unknown error";
        m_messages.Show("The web browser could not be started: " + reason, kApplicationName, MessageIcon::Error);
    }
}

void CMainDialog::CopySubmissionAddress(int row) {
    const std::string address = m_session.SubmissionAddress(row);
    if (IsWebAddress(address)) {
        Gtk::Clipboard::get()->set_text(address);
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
    m_statusLine.set_text(text);
}

void CMainDialog::OnUpdateDatabase() {
    const UpdateOutcome outcome = RunDatabaseUpdate(*this, DefaultUpdateParameters(m_session.Paths().database));
    if (outcome == UpdateOutcome::Cancelled) {
        m_statusLine.set_text(kUpdateCancelledStatus);
        return;
    }
    std::vector<std::string> ownNamesBrought;
    if (outcome == UpdateOutcome::Installed) {
        ownNamesBrought = m_session.OnDatabaseReplaced();
    }
    const ShownMessage message = UpdateOutcomeMessage(outcome);
    m_messages.Show(message.text, message.caption, message.icon);
    TellOwnNamesInDatabase(m_messages, ownNamesBrought);
}

void CMainDialog::OnHelpAbout() {
    CAboutDialog about(*this);
    about.run();
}

void CMainDialog::OnHelpUserGuide() {
    m_browser.Navigate(Settings::Current().userGuideUrl);
}

void CMainDialog::OnHelpSupport() {
    m_browser.Navigate(Settings::Current().supportUrl);
}

void CMainDialog::Navigate(const std::string& address) {
    m_browser.Navigate(address);
}

void CMainDialog::NavigateFromDatabase(const std::string& address, const std::string& directory) {
    if (!m_statusNote.empty()) {
        m_statusNote.clear();
        UpdateStatusLine();
    }
    m_browser.NavigateFromDatabase(address, directory);
}

std::string CMainDialog::PageAddress() const {
    return m_browser.GetUri();
}

void CMainDialog::ShowStatus(const std::string& note) {
    m_statusNote = note;
    UpdateStatusLine();
}

bool CMainDialog::PageComplete() const {
    return m_browser.GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE;
}

bool CMainDialog::PageIsHtml() const {
    return m_pageDriver.IsHtmlDocument();
}

void CMainDialog::FillPage(const std::string& planJson) {
    m_pageDriver.Fill(planJson, [this](const FillResult& result) { m_session.OnPageFilled(result); });
}

void CMainDialog::ReadAnswerPage(AnswerPage done) {
    // Read with the source, from the same page: it may name the page's encoding.
    const std::string contentType = m_pageDriver.ContentType();
    const std::string address = m_browser.GetUri();
    m_pageDriver.GetPageSource([done = std::move(done), contentType, address](bool ok, const std::string& source) {
        done(ok, source, contentType, address);
    });
}

void CMainDialog::ShowProfiles(const std::vector<std::string>& names, const std::string* selected) {
    m_comboProfiles.ResetContent();
    for (const std::string& name : names) {
        m_comboProfiles.AddString(name);
    }
    if (selected != nullptr) {
        m_comboProfiles.SetCurSel(m_comboProfiles.FindStringExact(*selected));
    }
}

void CMainDialog::ShowDirectoryEntries(const std::vector<std::string>& entries) {
    m_listDirectories.SetStrings(entries);
    UpdateStatusLine();
}

void CMainDialog::ReplaceDirectoryEntry(std::size_t index, const std::string& text) {
    m_listDirectories.ReplaceString(static_cast<int>(index), text);
    UpdateStatusLine();
}

void CMainDialog::SelectDirectoryEntry(int index) {
    m_listDirectories.SetCurSel(index);
}

} // namespace vantorel
