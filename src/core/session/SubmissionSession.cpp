#include "session/SubmissionSession.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "automation/DirectoryListEntry.h"
#include "automation/FieldGuard.h"
#include "automation/FillPlan.h"
#include "automation/SuccessSearch.h"
#include "platform/AddressText.h"
#include "platform/Settings.h"
#include "session/SendProgress.h"

namespace vantorel {

SubmissionSession::SubmissionSession(UserMessages& messages, const Clock& clock, SessionPage& page,
                                     SessionDisplay& display, const DataPaths& paths)
    : m_messages(messages), m_page(page), m_display(display), m_paths(paths), m_stateFile(paths.stateFile),
      m_profilesIni(paths.stateFile.parent_path() / "profiles.ini"), m_database(messages), m_watcher(clock) {}

SubmissionSession::~SubmissionSession() {
    *m_alive = false;
}

void SubmissionSession::AddObserver(SessionObserver& observer) {
    m_observers.push_back(&observer);
}

void SubmissionSession::RemoveObserver(SessionObserver& observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), &observer), m_observers.end());
}

template <typename Event> void SubmissionSession::Tell(Event event) {
    // A copy: an observer may come or go while it is told.
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers) {
        event(*observer);
    }
}

std::string SubmissionSession::ReadStateAndShowProfiles() {
    std::string lastProfileName;
    std::string readError;
    const bool stateRead = m_stateFile.Read(lastProfileName, m_profiles, readError);
    if (stateRead || readError.empty()) {
        // profiles.ini is read even without a state file: one that is there
        // is then kept by its own rule, never written over unread.
        std::string extrasError;
        if (!m_profilesIni.Read(m_profiles, extrasError) && !extrasError.empty()) {
            TellProfilesIniFault(extrasError + "\n\nThe profiles' variants, custom fields and skip lists are not used, "
                                              "and the file is kept as it is until Vantorel is started again.");
        }
    }
    if (stateRead) {
        if (!lastProfileName.empty()) {
            m_profiles.FindProfile(lastProfileName, m_currentProfile);
            m_bHaveProfile = true;
        }
    } else if (!readError.empty()) {
        // A first run has no state file and says nothing; a file that is there
        // but cannot be read is kept as it is, and the user is told so once.
        m_messages.Show(readError, kApplicationName, MessageIcon::Error);
    }
    std::vector<std::string> names;
    m_profiles.GetProfileNames(names);
    m_display.ShowProfiles(names, m_bHaveProfile ? &lastProfileName : nullptr);
    m_listProfileName = lastProfileName;
    return lastProfileName;
}

void SubmissionSession::Start(const std::string& startPage) {
    const std::string lastProfileName = ReadStateAndShowProfiles();
    m_database.Load(m_paths);
    m_databaseReady = true;
    FillDirectoryList(lastProfileName);
    m_page.Navigate(startPage);
}

void SubmissionSession::BeginStart(const std::string& startPage) {
    // The engine starts loading first: its start-up runs beside ours.
    m_page.Navigate(startPage);
    ReadStateAndShowProfiles();
}

void SubmissionSession::FinishStart(DirectoryModel::ReadOutcome database) {
    m_database.Install(std::move(database));
    // The user's own directories come after the database's. Their file is
    // small and written by hand or by learning, so it is read here.
    m_database.LoadOwnFile(m_paths.ownDatabase.string());
    m_databaseReady = true;
    // The user may have chosen another profile while the database was read.
    FillDirectoryList(m_listProfileName);
}

void SubmissionSession::FillDirectoryList(const std::string& profileName) {
    m_listProfileName = profileName;
    std::vector<std::string> names;
    m_database.GetDirectoryNames(names);
    m_entries.clear();
    m_entries.reserve(names.size());
    m_skipped.assign(names.size(), false);
    // The profile's skip list, looked up once per directory.
    std::set<std::string_view> skip;
    CProfile profile;
    if (m_bHaveProfile && m_profiles.FindProfile(profileName, profile)) {
        skip.insert(profile.Extras().skip.begin(), profile.Extras().skip.end());
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool sent = m_bHaveProfile && m_profiles.IsSent(profileName, names[i]);
        m_entries.push_back(BuildDirectoryListEntry(names[i], m_bHaveProfile, sent));
        m_skipped[i] = !skip.empty() && skip.count(names[i]) != 0;
    }
    m_display.ShowDirectoryEntries(m_entries);
}

void SubmissionSession::TellProfilesIniFault(const std::string& errorText) {
    if (!m_profilesIniFaultTold) {
        m_profilesIniFaultTold = true;
        m_messages.Show(errorText, kApplicationName, MessageIcon::Warning);
    }
}

void SubmissionSession::ShowProfiles() {
    std::vector<std::string> names;
    m_profiles.GetProfileNames(names);
    m_display.ShowProfiles(names, m_bHaveProfile ? &m_currentProfile.m_strName : nullptr);
}

bool SubmissionSession::SaveStateFile() {
    std::string errorText;
    // The extras go first: a group whose profile is not in the state file yet
    // is only kept, while a state file ahead of its extras would lose them.
    // Neither is written over a state file that could not be read.
    if (!m_stateFile.WritesRefused() && !m_profilesIni.WritesRefused() &&
        !m_profilesIni.Write(m_profiles, errorText)) {
        TellProfilesIniFault(errorText);
    }
    if (m_bHaveProfile) {
        // The extras' group may have been named by the write.
        m_profiles.FindProfile(m_currentProfile.m_strName, m_currentProfile);
    }
    const std::string firstLine = m_bHaveProfile ? m_currentProfile.m_strName : std::string();
    if (m_stateFile.Write(firstLine, m_profiles, errorText)) {
        return true;
    }
    // A file that could not be read is never written; the user heard why at start-up.
    if (!m_stateFile.WritesRefused()) {
        m_messages.Show(errorText, kApplicationName, MessageIcon::Error);
    }
    return false;
}

namespace {

void ShowNoProfile(UserMessages& messages) {
    messages.Show("Please create a profile first!", "Error", MessageIcon::Warning);
}

// Why the automatic fill left a page alone.
std::string NotFilledNote(const std::string& submissionAddress, const std::string& pageAddress) {
    const auto where = [](const std::string& address) {
        const std::string host = WebAddressHost(address);
        return host.empty() ? address : host;
    };
    return "Nothing was filled: the page is on " + where(pageAddress) + ", not on " + where(submissionAddress) +
           ". \"Fill current page\" fills it all the same.";
}

} // namespace

void SubmissionSession::OnSelchangeDirectoryList(int index) {
    if (!m_bHaveProfile) {
        ShowNoProfile(m_messages);
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        return;
    }
    m_strCurrentDirectory = DirectoryNameOfEntry(m_entries[static_cast<std::size_t>(index)]);
    m_learning.End();
    const std::string address = m_database.GetDirectorySubmitPage(
        m_strCurrentDirectory, m_currentProfile.m_strCategory, m_currentProfile.m_strSubcategory);
    m_page.NavigateFromDatabase(address, m_strCurrentDirectory);
    m_watcher.OnDirectoryChosen();
    if (IsRefusedDatabaseAddress(address)) {
        // The browser shows why; nothing was opened and nothing is to be filled.
        m_bFillPending = false;
        return;
    }
    m_fillAddress = address;
    m_bFillPending = true;
    Tell([&](SessionObserver& o) { o.OnDirectoryOpened(m_currentProfile.m_strName, m_strCurrentDirectory, address); });
}

void SubmissionSession::OnSelchangeProfileCombo(bool selected, const std::string& name, int selectedEntry) {
    if (!selected && m_bHaveProfile) {
        return;
    }
    m_profiles.FindProfile(name, m_currentProfile);
    FillDirectoryList(name);
    m_display.SelectDirectoryEntry(selectedEntry);
    if (m_bHaveProfile) {
        OnSelchangeDirectoryList(selectedEntry);
    }
}

void SubmissionSession::OnProfilesEdited(int selectedEntry) {
    std::vector<std::string> names;
    m_profiles.GetProfileNames(names);
    if (m_bHaveProfile) {
        CProfile stillThere;
        if (!m_profiles.FindProfile(m_currentProfile.m_strName, stillThere)) {
            if (names.empty()) {
                m_bHaveProfile = false;
            } else {
                m_profiles.FindProfile(names.front(), m_currentProfile);
            }
        }
    } else if (!names.empty()) {
        m_profiles.FindProfile(names.front(), m_currentProfile);
        m_bHaveProfile = true;
    }
    ShowProfiles();
    if (m_bHaveProfile) {
        // The values may have been edited.
        m_profiles.FindProfile(m_currentProfile.m_strName, m_currentProfile);
    }
    // The selector now shows the current profile, or nothing.
    OnSelchangeProfileCombo(m_bHaveProfile, m_bHaveProfile ? m_currentProfile.m_strName : std::string(),
                            selectedEntry);
    SaveStateFile();
}

std::vector<std::string> SubmissionSession::OnDatabaseReplaced() {
    const std::vector<std::string> before = m_database.OwnNamesInDatabase();
    m_page.Navigate("about:blank");
    m_database.Load(m_paths);
    FillDirectoryList(m_currentProfile.m_strName);
    std::vector<std::string> brought;
    for (std::string& name : m_database.OwnNamesInDatabase()) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            brought.push_back(std::move(name));
        }
    }
    return brought;
}

void SubmissionSession::OnTimer() {
    FillBranch();
    OutcomeBranch();
}

// The automatic fill: once per navigation to a submission page, at the first
// tick that finds the page complete. The flag is cleared before anything can
// show a message, so a tick that runs while a message box waits does not fill again.
void SubmissionSession::FillBranch() {
    if (!m_bFillPending || !m_page.PageComplete()) {
        return;
    }
    m_bFillPending = false;
    if (!m_page.PageIsHtml()) {
        return;
    }
    // The profile goes only to the site the user chose: a submission page
    // that now sends the browser elsewhere (a domain that changed hands) gets
    // nothing unless the user asks for the fill. (An address without a
    // scheme opens nothing but the program's page saying so.)
    const std::string page = m_page.PageAddress();
    if (!AddressScheme(m_fillAddress).empty() && !IsSubmissionSite(m_fillAddress, page)) {
        m_display.ShowStatus(NotFilledNote(m_fillAddress, page));
        return;
    }
    FillForm();
}

// The outcome check: once, at the first tick more than three seconds after the
// last submission at which the answer page is complete.
void SubmissionSession::OutcomeBranch() {
    if (!m_watcher.BeginCheck(m_page.PageComplete())) {
        return;
    }
    if (!m_page.PageIsHtml()) {
        return;
    }
    if (m_learning.Active()) {
        PassLearningAnswer();
    } else {
        CheckSubmitResult();
    }
}

void SubmissionSession::OnFillCurrentPage() {
    if (!m_page.PageComplete()) {
        m_messages.Show("Please allow the page to load completly", kApplicationName, MessageIcon::None);
        return;
    }
    if (m_page.PageIsHtml()) {
        FillForm();
    }
}

void SubmissionSession::FillForm() {
    m_lastPlan = BuildFillPlan(m_database, m_strCurrentDirectory, m_currentProfile);
    m_page.FillPage(FillPlanToJson(m_lastPlan));
}

void SubmissionSession::OnPageFilled(const FillResult& result) {
    FillResult told = result;
    told.texts = DescribeChosenTexts(m_lastPlan, result.choices);
    told.warnings = DescribeFieldGuard(m_lastPlan, result);
    Tell([&](SessionObserver& o) { o.OnPageFilled(told); });
    KeepSubmissionPage();
}

void SubmissionSession::OnEvent() {
    m_watcher.OnEvent();
    Tell([](SessionObserver& o) { o.OnFormSubmitted(); });
}

void SubmissionSession::CheckSubmitResult() {
    // The page source arrives from the web process a moment later; the check
    // credits the directory and the profile that are current now.
    const std::string directory = m_strCurrentDirectory;
    const std::string profileName = m_currentProfile.m_strName;
    std::weak_ptr<bool> alive = m_alive;
    m_page.ReadAnswerPage([this, alive, directory, profileName](bool ok, const std::string& source,
                                                                const std::string& contentType,
                                                                const std::string& address) {
        if (alive.expired()) {
            return;
        }
        bool found = false;
        if (!ok) {
            m_messages.Show("failed to get size", kApplicationName, MessageIcon::None);
        } else if (m_database.AwaitsSuccessText(directory)) {
            // An imported directory has no success text until the user
            // confirms one: until then the submission stays "not confirmed".
            found = OfferSuccessText(profileName, directory, source, contentType, address);
        } else if (PageContainsSuccessText(source, m_database.GetDirectoryOnSubmit(directory), contentType)) {
            found = true;
            MarkSent(profileName, directory);
        }
        Tell([&](SessionObserver& o) { o.OnAnswerChecked(profileName, directory, ok, found, address); });
    });
}

void SubmissionSession::PassLearningAnswer() {
    const std::string directory = m_strCurrentDirectory;
    const std::string profileName = m_currentProfile.m_strName;
    std::weak_ptr<bool> alive = m_alive;
    m_page.ReadAnswerPage([this, alive, directory, profileName](bool ok, const std::string& source,
                                                                const std::string& contentType,
                                                                const std::string& address) {
        if (alive.expired()) {
            return;
        }
        Tell([&](SessionObserver& o) { o.OnLearningAnswer(profileName, directory, ok, source, contentType, address); });
    });
}

bool SubmissionSession::OpenPageForLearning(const std::string& directory, const std::string& address) {
    if (!m_bHaveProfile) {
        ShowNoProfile(m_messages);
        return false;
    }
    m_strCurrentDirectory = directory;
    m_learning.Begin(directory, address);
    m_bFillPending = false;
    m_page.Navigate(address);
    m_watcher.OnDirectoryChosen();
    Tell([&](SessionObserver& o) { o.OnDirectoryOpened(m_currentProfile.m_strName, directory, address); });
    return true;
}

std::string SubmissionSession::WhyNoLearning() const {
    if (!m_bHaveProfile) {
        return "Please create a profile first! Its values are what the new directory's form is learned from.";
    }
    if (m_database.OwnState() == CDirectoryDatabase::OwnFileState::Damaged) {
        return "mydirdata.xml, which keeps your own directories, cannot be read. Mend it or move it away before "
               "adding a directory, so that nothing in it is lost.";
    }
    return {};
}

std::string SubmissionSession::SaveLearnedDirectory(const std::string& successText, bool wentThrough,
                                                    const std::string& answerAddress) {
    const std::string name = m_learning.DirectoryName();
    const bool teach = m_learning.TeachesFamily();
    const std::vector<std::string> formFieldNames = m_learning.FormFieldNames();
    const std::vector<OwnDirectoryItem> items = m_learning.LearnedItems();
    const std::string error = m_learning.Save(m_paths.ownDatabase, successText, m_database.HasDirectory(name));
    if (error.empty()) {
        const std::string taught = teach ? TeachFamily(name, formFieldNames, items) : std::string();
        FinishLearning(name, wentThrough, answerAddress);
        if (!taught.empty()) {
            m_display.ShowStatus(taught);
        }
    }
    return error;
}

void SubmissionSession::FinishLearning(const std::string& directory, bool sent, const std::string& answerAddress) {
    m_learning.End();
    m_database.Load(m_paths);
    FillDirectoryList(m_currentProfile.m_strName);
    SelectDirectory(directory);
    const std::string profileName = m_currentProfile.m_strName;
    if (sent && m_bHaveProfile) {
        MarkSent(profileName, directory);
    }
    Tell([&](SessionObserver& o) { o.OnAnswerChecked(profileName, directory, true, sent, answerAddress); });
}

void SubmissionSession::OnOwnDirectoriesChanged(const std::string& selectedDirectory) {
    m_database.Load(m_paths);
    FillDirectoryList(m_currentProfile.m_strName);
    SelectDirectory(selectedDirectory);
}

void SubmissionSession::SelectDirectory(const std::string& directory) {
    const std::optional<std::size_t> index = directory.empty() ? std::nullopt : FindDirectoryEntry(m_entries, directory);
    m_display.SelectDirectoryEntry(index ? static_cast<int>(*index) : -1);
}

void SubmissionSession::MarkSent(const std::string& profileName, const std::string& directory) {
    // The state file is made of lines: a directory name holding a line feed
    // cannot be kept there, so it is not shown as sent either.
    if (directory.find('\n') != std::string::npos) {
        return;
    }
    m_profiles.MarkSent(profileName, directory);
    if (const std::optional<std::size_t> index = FindDirectoryEntry(m_entries, directory)) {
        m_entries[*index] = SentEntryText(m_entries[*index]);
        m_display.ReplaceDirectoryEntry(*index, m_entries[*index]);
        m_display.SelectDirectoryEntry(static_cast<int>(*index));
    }
    // A new mark is kept at once, whatever way the program ends later.
    SaveStateFile();
    Tell([&](SessionObserver& o) { o.OnMarkedSent(profileName, directory); });
}

void SubmissionSession::OpenNextUnsent(int selectedEntry, const std::vector<std::size_t>* order) {
    if (!m_bHaveProfile) {
        // What a click on an entry answers.
        OnSelchangeDirectoryList(selectedEntry);
        return;
    }
    const std::optional<std::size_t> next = NextUnsentEntry(m_entries, selectedEntry, &m_skipped, order);
    if (!next) {
        const bool skipping = std::find(m_skipped.begin(), m_skipped.end(), true) != m_skipped.end();
        const std::string text =
            m_entries.empty() ? std::string("The directory list is empty.")
            : skipping ? "Every directory is marked sent or skipped for " + m_currentProfile.m_strName + "."
                       : "Every directory is marked sent for " + m_currentProfile.m_strName + ".";
        m_messages.Show(text, kApplicationName, MessageIcon::None);
        return;
    }
    const int index = static_cast<int>(*next);
    m_display.SelectDirectoryEntry(index);
    OnSelchangeDirectoryList(index);
}

bool SubmissionSession::OpenDirectoryByName(const std::string& name) {
    const std::optional<std::size_t> entry = FindDirectoryEntry(m_entries, name);
    if (!entry) {
        return false;
    }
    const int index = static_cast<int>(*entry);
    m_display.SelectDirectoryEntry(index);
    OnSelchangeDirectoryList(index);
    return true;
}

void SubmissionSession::EditProfiles(const std::function<void(CProfileList&)>& edit,
                                     const std::function<int()>& selectedEntry) {
    edit(m_profiles);
    OnProfilesEdited(selectedEntry());
}

bool SubmissionSession::CanMarkByHand() const {
    CProfile stored;
    return m_bHaveProfile && m_profiles.FindProfile(m_listProfileName, stored);
}

std::optional<std::string> SubmissionSession::DirectoryForHandMark(int index) {
    if (!m_bHaveProfile) {
        ShowNoProfile(m_messages);
        return std::nullopt;
    }
    // The row menu offers no mark then: nowhere to keep it, nothing to say.
    if (!CanMarkByHand() || index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        return std::nullopt;
    }
    return DirectoryNameOfEntry(m_entries[static_cast<std::size_t>(index)]);
}

void SubmissionSession::RewriteEntry(std::size_t index, std::string text, int selectedEntry) {
    m_entries[index] = std::move(text);
    m_display.ReplaceDirectoryEntry(index, m_entries[index]);
    m_display.SelectDirectoryEntry(selectedEntry);
}

bool SubmissionSession::MarkSentByHand(int index, int selectedEntry) {
    const std::optional<std::string> directory = DirectoryForHandMark(index);
    if (!directory || m_profiles.IsSent(m_listProfileName, *directory)) {
        return false;
    }
    if (!m_profiles.MarkSent(m_listProfileName, *directory)) {
        m_messages.Show("This directory's name cannot be kept in the state file, so it cannot be marked sent.",
                        kApplicationName, MessageIcon::Warning);
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(index);
    RewriteEntry(at, SentEntryText(m_entries[at]), selectedEntry);
    // Kept at once, as an automatic mark is.
    SaveStateFile();
    Tell([&](SessionObserver& o) { o.OnMarkedByHand(m_listProfileName, *directory, true); });
    return true;
}

bool SubmissionSession::UnmarkByHand(int index, int selectedEntry) {
    const std::optional<std::string> directory = DirectoryForHandMark(index);
    if (!directory || !m_profiles.UnmarkSent(m_listProfileName, *directory)) {
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(index);
    RewriteEntry(at, NotSentEntryText(m_entries[at]), selectedEntry);
    SaveStateFile();
    Tell([&](SessionObserver& o) { o.OnMarkedByHand(m_listProfileName, *directory, false); });
    return true;
}

bool SubmissionSession::IsSkipped(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_skipped.size() && m_skipped[static_cast<std::size_t>(index)];
}

bool SubmissionSession::SetSkipped(int index, bool skip, int selectedEntry) {
    const std::optional<std::string> directory = DirectoryForHandMark(index);
    if (!directory || IsSkipped(index) == skip) {
        return false;
    }
    ProfileExtras extras = m_currentProfile.Extras();
    if (skip) {
        extras.skip.push_back(*directory);
    } else {
        extras.skip.erase(std::remove(extras.skip.begin(), extras.skip.end(), *directory), extras.skip.end());
    }
    if (!m_profiles.SetExtras(m_currentProfile.m_strName, extras)) {
        return false; // the current profile is not in the list (line 1 named one that is gone)
    }
    m_currentProfile.SetExtras(std::move(extras));
    // A directory listed twice is skipped everywhere it shows. Its entry keeps
    // its text; shown again, the window's counts and tooltip follow.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (DirectoryNameOfEntry(m_entries[i]) == *directory) {
            m_skipped[i] = skip;
            RewriteEntry(i, m_entries[i], selectedEntry);
        }
    }
    SaveStateFile();
    return true;
}

DirectoryCounts SubmissionSession::Counts() const {
    DirectoryCounts counts = CountSentEntries(m_entries);
    for (std::size_t i = 0; i < m_entries.size() && i < m_skipped.size(); ++i) {
        if (m_skipped[i] && !EntryShowsSent(m_entries[i])) {
            ++counts.skipped;
        }
    }
    return counts;
}

std::string SubmissionSession::SubmissionAddress(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) {
        return {};
    }
    return m_database.QuietDirectorySubmitPage(DirectoryNameOfEntry(m_entries[static_cast<std::size_t>(index)]),
                                               m_currentProfile.m_strCategory, m_currentProfile.m_strSubcategory);
}

} // namespace vantorel
