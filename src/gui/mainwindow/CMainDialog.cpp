#include "mainwindow/CMainDialog.h"

#include "platform/Settings.h"
#include "automation/DirectoryListEntry.h"
#include "automation/FillPlan.h"
#include "automation/SubmitWatcher.h"
#include "automation/SuccessSearch.h"
#include "mainwindow/CAboutDialog.h"
#include "platform/DataFolder.h"
#include "profiles/StateFileKeeper.h"
#include "checks/PageCheckCommand.h"
#include "update/CUpdateDialog.h"
#include "update/UpdateOutcome.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menu.h>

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

CMainDialog::CMainDialog(UserMessages& messages, const Clock& clock)
    : m_messages(messages), m_clock(clock), m_stateFile(StateFilePath()), m_database(messages) {
    set_title(kTitle);
    set_default_size(kTemplateWidth, kTemplateHeight);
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
    OnInitDialog();
}

CMainDialog::~CMainDialog() {
    m_timer.disconnect();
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
        {"_Directories", "_Check Submission Pages…", &CMainDialog::OnCheckSubmissionPages, "<Control><Shift>k"},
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
    }
}

void CMainDialog::BuildControls() {
    m_frame.pack_start(m_menuBar, Gtk::PACK_SHRINK);
    m_frame.pack_start(m_clientArea, Gtk::PACK_EXPAND_WIDGET);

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
    m_comboProfiles.SetSelectionHandler([this] { OnSelchangeProfileCombo(); });
    m_fillButton.signal_clicked().connect(sigc::mem_fun(*this, &CMainDialog::OnFillCurrentPage));
    m_pageDriver.signal_submitted().connect(sigc::mem_fun(*this, &CMainDialog::OnEvent));

    m_browser.Widget().get_accessible()->set_name("Web page");
    m_listDirectories.get_accessible()->set_name("Directories");
    m_comboProfiles.get_accessible()->set_name("Profile");
    m_profileLabel.set_mnemonic_widget(m_comboProfiles);
    m_fillButton.get_accessible()->set_name("Fill current page");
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

void CMainDialog::OnInitDialog() {
    CProfileList& profiles = m_profileManager.GetProfiles();
    std::string lastProfileName;
    std::string readError;
    if (m_stateFile.Read(lastProfileName, profiles, readError)) {
        if (!lastProfileName.empty()) {
            profiles.FindProfile(lastProfileName, m_currentProfile);
            m_bHaveProfile = true;
        }
    } else if (!readError.empty()) {
        // A first run has no state file and says nothing; a file that is there
        // but cannot be read is kept as it is, and the user is told so once.
        m_messages.Show(readError, kApplicationName, MessageIcon::Error);
    }

    std::vector<std::string> names;
    profiles.GetProfileNames(names);
    for (const std::string& name : names) {
        m_comboProfiles.AddString(name);
    }
    if (m_bHaveProfile) {
        m_comboProfiles.SetCurSel(m_comboProfiles.FindStringExact(lastProfileName));
    }

    m_database.Load();
    FillDirectoryList(lastProfileName);
    m_browser.Navigate(Settings::Current().startPage);
    // The timer goes on ticking while a message box shown from one of its own
    // ticks waits for the user, as the box's main loop runs; each branch
    // clears its flag before it does anything that can show one.
    const Glib::RefPtr<Glib::TimeoutSource> timer = Glib::TimeoutSource::create(100);
    timer->set_can_recurse(true);
    m_timer = timer->connect(sigc::mem_fun(*this, &CMainDialog::OnTimer));
    timer->attach(Glib::MainContext::get_default());
}

void CMainDialog::FillDirectoryList(const std::string& profileName) {
    const CProfileList& profiles = m_profileManager.GetProfiles();
    std::vector<std::string> names;
    m_database.GetDirectoryNames(names);
    std::vector<std::string> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) {
        const bool sent = m_bHaveProfile && profiles.IsSent(profileName, name);
        entries.push_back(BuildDirectoryListEntry(name, m_bHaveProfile, sent));
    }
    m_listDirectories.SetStrings(entries);
}

bool CMainDialog::SaveStateFile() {
    std::string errorText;
    const std::string firstLine = m_bHaveProfile ? m_currentProfile.m_strName : std::string();
    if (m_stateFile.Write(firstLine, m_profileManager.GetProfiles(), errorText)) {
        return true;
    }
    // A file that could not be read is never written; the user heard why at start-up.
    if (!m_stateFile.WritesRefused()) {
        m_messages.Show(errorText, kApplicationName, MessageIcon::Error);
    }
    return false;
}

bool CMainDialog::on_delete_event(GdkEventAny*) {
    SaveStateFile();
    m_timer.disconnect();
    return false;
}

void CMainDialog::OnFileExit() {
    // Exit keeps what the user did, like closing the window does.
    SaveStateFile();
    m_timer.disconnect();
    hide();
}

void CMainDialog::OnSelchangeDirectoryList() {
    if (!m_bHaveProfile) {
        m_messages.Show("Please create a profile first!", "Error", MessageIcon::Warning);
        return;
    }
    const int index = m_listDirectories.GetCurSel();
    if (index < 0) {
        return;
    }
    const std::string entry = m_listDirectories.GetText(index);
    m_strCurrentDirectory = DirectoryNameOfEntry(entry);
    const std::string address = m_database.GetDirectorySubmitPage(m_strCurrentDirectory, m_currentProfile.m_strCategory,
                                                                  m_currentProfile.m_strSubcategory);
    m_browser.Navigate(address);
    m_bFillPending = true;
    m_bSubmitted = false;
}

void CMainDialog::OnSelchangeProfileCombo() {
    if (m_comboProfiles.GetCurSel() < 0 && m_bHaveProfile) {
        return;
    }
    const std::string profileName = m_comboProfiles.GetSelectedText();
    m_profileManager.GetProfiles().FindProfile(profileName, m_currentProfile);
    const int selected = m_listDirectories.GetCurSel();
    FillDirectoryList(profileName);
    m_listDirectories.SetCurSel(selected);
    if (m_bHaveProfile) {
        OnSelchangeDirectoryList();
    }
}

void CMainDialog::OnManageProfiles() {
    m_profileManager.DoModal(*this);

    CProfileList& profiles = m_profileManager.GetProfiles();
    std::vector<std::string> names;
    profiles.GetProfileNames(names);
    if (m_bHaveProfile) {
        CProfile stillThere;
        if (!profiles.FindProfile(m_currentProfile.m_strName, stillThere)) {
            if (names.empty()) {
                m_bHaveProfile = false;
            } else {
                profiles.FindProfile(names.front(), m_currentProfile);
            }
        }
    } else if (!names.empty()) {
        profiles.FindProfile(names.front(), m_currentProfile);
        m_bHaveProfile = true;
    }

    m_comboProfiles.ResetContent();
    for (const std::string& name : names) {
        m_comboProfiles.AddString(name);
    }
    if (m_bHaveProfile) {
        m_comboProfiles.SetCurSel(m_comboProfiles.FindStringExact(m_currentProfile.m_strName));
        profiles.FindProfile(m_currentProfile.m_strName, m_currentProfile);
    }
    OnSelchangeProfileCombo();
    SaveStateFile();
}

void CMainDialog::OnCheckSubmissionPages() {
    m_pageCheckResults = RunPageCheck(*this, m_bHaveProfile ? m_currentProfile : CProfile(), [this](const std::string& name) {
        if (std::optional<std::size_t> entry = FindDirectoryEntry(m_listDirectories.GetAllTexts(), name)) {
            m_listDirectories.SetCurSel(static_cast<int>(*entry));
            OnSelchangeDirectoryList();
            present();
        }
    });
}

void CMainDialog::OnUpdateDatabase() {
    const UpdateOutcome outcome = RunDatabaseUpdate(*this, DefaultUpdateParameters());
    if (outcome == UpdateOutcome::Installed) {
        m_browser.Navigate("about:blank");
        m_database.Load();
        FillDirectoryList(m_currentProfile.m_strName);
    }
    const ShownMessage message = UpdateOutcomeMessage(outcome);
    m_messages.Show(message.text, message.caption, message.icon);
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

bool CMainDialog::OnTimer() {
    FillBranch();
    OutcomeBranch();
    return true;
}

// The automatic fill: once per navigation to a submission page, at the first
// tick that finds the page complete.
void CMainDialog::FillBranch() {
    if (!m_bFillPending || m_browser.GetReadyState() != CBrowserCtrl::READYSTATE_COMPLETE) {
        return;
    }
    m_bFillPending = false;
    if (m_pageDriver.IsHtmlDocument()) {
        FillForm();
    }
}

// The outcome check: once, at the first tick more than three seconds after the
// last submission at which the answer page is complete.
void CMainDialog::OutcomeBranch() {
    const bool complete = m_browser.GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE;
    if (!IsSubmitCheckDue(m_bSubmitted, m_dwSubmitTime, m_clock.NowMs(), complete)) {
        return;
    }
    m_bSubmitted = false;
    if (m_pageDriver.IsHtmlDocument()) {
        CheckSubmitResult();
    }
}

void CMainDialog::OnFillCurrentPage() {
    if (m_browser.GetReadyState() != CBrowserCtrl::READYSTATE_COMPLETE) {
        m_messages.Show("Please allow the page to load completly", kApplicationName, MessageIcon::None);
        return;
    }
    if (m_pageDriver.IsHtmlDocument()) {
        FillForm();
    }
}

void CMainDialog::FillForm() {
    const FillPlan plan = BuildFillPlan(m_database, m_strCurrentDirectory, m_currentProfile);
    m_pageDriver.Fill(FillPlanToJson(plan), [this](const FillResult& result) {
        m_lastFill = result;
        ++m_finishedFills;
    });
}

void CMainDialog::CheckSubmitResult() {
    // The page source arrives from the web process a moment later; the check
    // credits the directory and the profile that are current now.
    const std::string directory = m_strCurrentDirectory;
    const std::string profileName = m_currentProfile.m_strName;
    // Read with the source, from the same page: it may name the page's encoding.
    const std::string contentType = m_pageDriver.ContentType();
    m_pageDriver.GetPageSource([this, directory, profileName, contentType](bool ok, const std::string& source) {
        if (!ok) {
            m_messages.Show("failed to get size", kApplicationName, MessageIcon::None);
        } else if (PageContainsSuccessText(source, m_database.GetDirectoryOnSubmit(directory), contentType)) {
            MarkSent(profileName, directory);
        }
        ++m_finishedChecks;
    });
}

void CMainDialog::MarkSent(const std::string& profileName, const std::string& directory) {
    // The state file is made of lines: a directory name holding a line feed
    // cannot be kept there, so it is not shown as sent either.
    if (directory.find('\n') != std::string::npos) {
        return;
    }
    m_profileManager.GetProfiles().MarkSent(profileName, directory);
    const std::optional<std::size_t> index = FindDirectoryEntry(m_listDirectories.GetAllTexts(), directory);
    if (index) {
        const int position = static_cast<int>(*index);
        const std::string entry = m_listDirectories.GetText(position);
        m_listDirectories.DeleteString(position);
        m_listDirectories.InsertString(position, SentEntryText(entry));
        m_listDirectories.SetCurSel(position);
    }
    // A new mark is kept at once, whatever way the program ends later.
    SaveStateFile();
}

void CMainDialog::OnEvent() {
    m_bSubmitted = true;
    m_dwSubmitTime = m_clock.NowMs();
}

} // namespace vantorel
