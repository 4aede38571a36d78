#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/FillPlan.h"
#include "automation/FillResult.h"
#include "automation/SubmitWatcher.h"
#include "directorydb/CDirectoryDatabase.h"
#include "learning/DirectoryLearning.h"
#include "platform/Clock.h"
#include "platform/DataPaths.h"
#include "platform/UserMessages.h"
#include "profiles/CProfile.h"
#include "profiles/ProfilesIni.h"
#include "profiles/StateFileKeeper.h"
#include "session/SendProgress.h"

namespace vantorel {

// What the session asks of the window. The window owns the browser, the list
// and the selector; the session decides what they show and when.
// The page the session works on: the embedded browser and its page driver.
class SessionPage {
public:
    // The answer page's bytes as the server sent them, its Content-Type and its
    // address; ok is false when the page's data could not be had.
    using AnswerPage = std::function<void(bool ok, const std::string& source, const std::string& contentType,
                                          const std::string& address)>;

    virtual ~SessionPage() = default;

    virtual void Navigate(const std::string& address) = 0;
    // Opens a directory's submission address from the database. Only an
    // address that IsOpenableDatabaseAddress accepts is opened, and a redirect
    // from it is followed only to such an address; anything else shows the
    // program's own page naming the directory instead.
    virtual void NavigateFromDatabase(const std::string& address, const std::string& directory) = 0;
    // The address of the page shown.
    virtual std::string PageAddress() const = 0;
    // Whether the last navigation has finished and nothing is loading.
    virtual bool PageComplete() const = 0;
    // Whether the shown page is an HTML document.
    virtual bool PageIsHtml() const = 0;
    // Fills the shown page from a plan (JSON, see FillPlanToJson) and hooks its
    // form; the page reports the result through SubmissionSession::OnPageFilled.
    virtual void FillPage(const std::string& planJson) = 0;
    // Reads the shown page; done may run later, or not at all once the page is gone.
    virtual void ReadAnswerPage(AnswerPage done) = 0;
};

// What the window shows of the session: the profile selector, the directory
// list and the status line.
class SessionDisplay {
public:
    virtual ~SessionDisplay() = default;

    // Says on the status line why something the user may expect did not
    // happen; the next directory opened takes it away.
    virtual void ShowStatus(const std::string& note) = 0;
    // The profile selector: every name, and the one to select (none: nothing selected).
    virtual void ShowProfiles(const std::vector<std::string>& names, const std::string* selected) = 0;
    // The directory list: every entry at once, then changes of one entry. The
    // window's own selection handler does not run for these.
    virtual void ShowDirectoryEntries(const std::vector<std::string>& entries) = 0;
    virtual void ReplaceDirectoryEntry(std::size_t index, const std::string& text) = 0;
    // Selects an entry (-1: none), without running the selection handler.
    virtual void SelectDirectoryEntry(int index) = 0;
};

// Both in one, for a view that is page and display at once (the tests' views).
class SessionView : public SessionPage, public SessionDisplay {
public:
    using SessionPage::AnswerPage;
};

// Who else follows the submission flow (the tests, and features that keep a
// record of it). Every function has a default that does nothing.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    // A directory's submission page was opened for the current profile.
    virtual void OnDirectoryOpened(const std::string& /*profile*/, const std::string& /*directory*/,
                                   const std::string& /*address*/) {}
    virtual void OnPageFilled(const FillResult& /*result*/) {}
    // The hooked form was sent.
    virtual void OnFormSubmitted() {}
    // An answer page was checked for the directory's success text: found, not
    // found, or not read at all (readable false). answerAddress is the page's address.
    virtual void OnAnswerChecked(const std::string& /*profile*/, const std::string& /*directory*/, bool /*readable*/,
                                 bool /*found*/, const std::string& /*answerAddress*/) {}
    // A new sent mark was set.
    virtual void OnMarkedSent(const std::string& /*profile*/, const std::string& /*directory*/) {}
    // The user set (sent true) or took away (sent false) a directory's mark by hand.
    virtual void OnMarkedByHand(const std::string& /*profile*/, const std::string& /*directory*/, bool /*sent*/) {}
    // The answer page of a submission made while a new directory is learned
    // (see SubmissionSession::OpenPageForLearning): its bytes, Content-Type and
    // address; readable is false when the page's data could not be had.
    virtual void OnLearningAnswer(const std::string& /*profile*/, const std::string& /*directory*/, bool /*readable*/,
                                  const std::string& /*source*/, const std::string& /*contentType*/,
                                  const std::string& /*answerAddress*/) {}
};

// The answer page of a submission of an imported directory that has no
// success text yet, offered to the user as a learned directory's is: the
// text proposed from it (empty when nothing fits), the page's bytes, its
// Content-Type and address.
struct SuccessTextOffer {
    std::string profile;
    std::string directory;
    std::string proposal;
    std::string source;
    std::string contentType;
    std::string answerAddress;
};
// What the user said of it: the success text to keep, and whether the
// submission went through (the directory is then marked sent).
struct SuccessTextAnswer {
    std::string text;
    bool wentThrough = false;
};

// The submission flow: the profiles and their marks, the directory database,
// the current profile and directory, and every decision between choosing a
// directory and marking it sent. No toolkit: the window wires its widgets to
// the functions below and shows what the session asks of it through its
// SessionView. Nothing else changes the flow's state.
class SubmissionSession {
public:
    // Messages go to messages; the submit watcher reads clock. The state file,
    // profiles.ini beside it and the databases of paths are read by Start().
    SubmissionSession(UserMessages& messages, const Clock& clock, SessionPage& page, SessionDisplay& display,
                      const DataPaths& paths);
    SubmissionSession(UserMessages& messages, const Clock& clock, SessionView& view, const DataPaths& paths)
        : SubmissionSession(messages, clock, view, view, paths) {}
    ~SubmissionSession();
    SubmissionSession(const SubmissionSession&) = delete;
    SubmissionSession& operator=(const SubmissionSession&) = delete;

    void AddObserver(SessionObserver& observer);
    void RemoveObserver(SessionObserver& observer);

    // Start-up: reads the state file (an unreadable one is reported once and
    // never written over), fills the selector, loads the database, fills the
    // list and opens the start page.
    void Start(const std::string& startPage);
    // The same in two steps, for a window that reads the database on another
    // thread while the start page loads. BeginStart opens the start page,
    // reads the state file (an unreadable one is reported) and fills the
    // selector; FinishStart installs the database read meanwhile (reporting
    // what a load reports) and fills the list for the profile chosen by then.
    // Until FinishStart the database is empty: the list stays empty, and
    // DatabaseReady() is false.
    void BeginStart(const std::string& startPage);
    void FinishStart(DirectoryModel::ReadOutcome database);
    bool DatabaseReady() const { return m_databaseReady; }

    // The user chose the list entry at index (-1: none is selected).
    void OnSelchangeDirectoryList(int index);
    // The user chose a profile in the selector: selected is false when none is
    // selected, name the selected entry's text. selectedEntry is the list's
    // selection, which is kept.
    void OnSelchangeProfileCombo(bool selected, const std::string& name, int selectedEntry);
    // The profile list was edited (Manage Profiles closed): the current profile
    // is chosen again, the selector and the list rebuilt, the state file written.
    void OnProfilesEdited(int selectedEntry);
    // Runs edit on the profile list (Manage Profiles), then does what
    // OnProfilesEdited does with the entry selectedEntry gives once the edit
    // is over. The only way the profiles change from outside.
    void EditProfiles(const std::function<void(CProfileList&)>& edit, const std::function<int()>& selectedEntry);
    // The list's database file was replaced: the database is read again and
    // the list rebuilt. Returns the names of the user's own directories that
    // the database now holds and did not before (listed once from now on),
    // for the user to be told of once.
    std::vector<std::string> OnDatabaseReplaced();

    // The user asked for the next directory not sent for the current profile
    // after the list's selection (selectedEntry, -1: none), going round at the
    // end. It is selected and opened as the user's own choice would open it.
    // With every directory sent, the user is told so and nothing changes.
    // order, when given, is the order to take the entries in instead of the
    // list's (see NextUnsentEntry).
    void OpenNextUnsent(int selectedEntry, const std::vector<std::size_t>* order = nullptr);
    // Selects the entry of the directory of this name and opens it, as the
    // user's click on it does (a results window's row, a history record).
    // False, and nothing changes, when the list has no such directory.
    bool OpenDirectoryByName(const std::string& name);
    // The user marks the entry at index sent, or not sent, for the current
    // profile by hand: the entry is rewritten, selectedEntry stays selected and
    // the state file is written at once. The marks are those the list shows:
    // of the profile whose marks it shows, set on the first profile of that
    // name and taken from every one. False when nothing changed (no profile,
    // which the user is told; a current profile that is not stored, see
    // CanMarkByHand; no such entry; or the mark was already so).
    bool MarkSentByHand(int index, int selectedEntry);
    bool UnmarkByHand(int index, int selectedEntry);
    // Whether marks can be set by hand: a profile is current and stored. When
    // the state file named a profile that is not stored, one is current but
    // has nowhere to keep a mark.
    bool CanMarkByHand() const;
    // The submission address of the entry at index for the current profile's
    // category ("" when there is no such entry, or the directory has none).
    // Worked out without a message: the user has only pointed at the entry.
    std::string SubmissionAddress(int index);

    // The skip list: directories the current profile is never sent to. Next
    // Unsent passes over them; the entries' texts stay as they are. Whether
    // the entry at index is skipped for the current profile (false when there
    // is no such entry or no profile).
    bool IsSkipped(int index) const;
    // Puts the entry's directory on the current profile's skip list (skip
    // true) or takes it off, shows its entry again with the same text (so the
    // counts follow), keeps selectedEntry selected, and saves profiles.ini with
    // the state file. False when nothing changed (no profile, which the user
    // is told, no such entry, or it was already so).
    bool SetSkipped(int index, bool skip, int selectedEntry);
    // The list's counts for the status line: entries shown sent, all of them,
    // and those skipped among the ones not sent.
    DirectoryCounts Counts() const;

    // Learning a new directory from a submission done by hand. Opens the
    // directory's submission page for the current profile with nothing
    // filled; the form that the page driver reads and hooks is watched as a
    // filled one is, and its answer page goes to the observers
    // (OnLearningAnswer) instead of a success check. Choosing a directory
    // ends learning. False when no profile is current (the user is told).
    bool OpenPageForLearning(const std::string& directory, const std::string& address);
    bool Learning() const { return m_learning.Active(); }
    // Learns the current directory's form again from the page as it is shown
    // (filled by the fill and corrected by the user), without opening it
    // anew: for one of the user's own directories imported as "needs
    // review". Saved, it replaces the directory's entry. False when no profile
    // is current or the current directory is not one of the user's own (the
    // user is told why).
    bool BeginRelearning();
    // The directory being learned: its step, and the rules that read its form
    // and propose its success text.
    DirectoryLearning& LearningFlow() { return m_learning; }
    const DirectoryLearning& LearningFlow() const { return m_learning; }
    // Why a directory cannot be added now (empty: it can): no profile is
    // current, or the user's own file cannot be read.
    std::string WhyNoLearning() const;
    // Learning ends without a directory.
    void EndLearning() { m_learning.End(); }
    // Saves the learned directory with this success text among the user's
    // own (mydirdata.xml), then FinishLearning. Empty when saved; otherwise the
    // reason, and the directory is still being learned.
    std::string SaveLearnedDirectory(const std::string& successText, bool wentThrough,
                                     const std::string& answerAddress);
    // Learning ends with the directory saved among the user's own: the
    // database is read again and the list rebuilt; with sent, the directory
    // is marked sent for the current profile as a found success text marks it.
    // The observers hear of the check's outcome as after any check.
    void FinishLearning(const std::string& directory, bool sent, const std::string& answerAddress);
    // Asks the user for an imported directory's success text; nothing when
    // the user declined. Without a question (none is set, or it is cleared
    // with an empty function) such a submission just stays "not confirmed".
    using SuccessTextQuestion = std::function<std::optional<SuccessTextAnswer>(const SuccessTextOffer&)>;
    void SetSuccessTextQuestion(SuccessTextQuestion question) { m_successTextQuestion = std::move(question); }

    // The user's own directories were changed: the database is read again and
    // the list rebuilt, the directory at selectedEntry (if any) staying selected
    // when it is still there.
    void OnOwnDirectoriesChanged(const std::string& selectedDirectory);

    // One tick of the window's timer: the fill branch, then the outcome branch.
    void OnTimer();
    // The "Fill current page" button.
    void OnFillCurrentPage();
    // The hooked form was submitted.
    void OnEvent();
    // A fill the session asked for has finished.
    void OnPageFilled(const FillResult& result);

    // Writes the state file: line 1 the current profile's name (empty when no
    // profile is current), then every profile. A failed write is shown to the
    // user; a state file that could not be read is never written. Returns
    // whether the file was written. profiles.ini is written first, when its
    // bytes change; a fault in it is told once and does not stop the state file.
    bool SaveStateFile();

    const CProfileList& Profiles() const { return m_profiles; }
    CDirectoryDatabase& Database() { return m_database; }
    // The data folder's files this session reads and writes, as it was given them.
    const DataPaths& Paths() const { return m_paths; }
    // False while profiles.ini, or the state file, could not be read at start
    // and so is never written: what only it keeps cannot be saved then.
    bool ProfilesIniWritable() const { return !m_profilesIni.WritesRefused() && !m_stateFile.WritesRefused(); }
    bool HaveProfile() const { return m_bHaveProfile; }
    const CProfile& CurrentProfile() const { return m_currentProfile; }
    const std::string& CurrentDirectory() const { return m_strCurrentDirectory; }
    bool FillPending() const { return m_bFillPending; }
    bool Submitted() const { return m_watcher.IsSubmitted(); }
    uint32_t SubmitTime() const { return m_watcher.SubmitTime(); }
    // The list's entries as the session last showed them.
    const std::vector<std::string>& DirectoryEntries() const { return m_entries; }

private:
    void FillBranch();
    void OutcomeBranch();
    // Fills the shown page from the current profile, for the current directory.
    void FillForm();
    // Looks for the current directory's success text in the shown page.
    void CheckSubmitResult();
    // Keeps the filled page's source while the current directory awaits its
    // success text: a proposal is something the answer has and this page has not.
    void KeepSubmissionPage();
    // Offers the answer page of an imported directory without a success text
    // to the user; on a confirmed text it is saved in mydirdata.xml and the
    // list rebuilt. Whether the directory was marked sent.
    bool OfferSuccessText(const std::string& profileName, const std::string& directory, const std::string& source,
                          const std::string& contentType, const std::string& answerAddress);
    // Makes the learned form one of the user's form families (families.xml)
    // and refits the imported directories whose form it matches. What was
    // done, for the status line; empty when it could not be done (the user is
    // told why).
    std::string TeachFamily(const std::string& directory, const std::vector<std::string>& formFieldNames,
                     const std::vector<OwnDirectoryItem>& items);
    // Hands the shown answer page to the observers of a directory being learned.
    void PassLearningAnswer();
    // Selects the named directory's entry, or none.
    void SelectDirectory(const std::string& directory);
    // Records a success: the sent mark in the profile list, the entry rewritten
    // in place and selected, and the state file written at once.
    void MarkSent(const std::string& profileName, const std::string& directory);
    // Rebuilds the directory list with the marks of the named profile (no
    // marks while no profile is current).
    void FillDirectoryList(const std::string& profileName);
    // Shows the entry at index with its new text and keeps selectedEntry selected.
    void RewriteEntry(std::size_t index, std::string text, int selectedEntry);
    // The directory of the entry at index, when there is such an entry and a
    // profile is current; the user is told when none is.
    std::optional<std::string> DirectoryForHandMark(int index);
    void ShowProfiles();
    // Tells the user of a profiles.ini fault, once in a session.
    void TellProfilesIniFault(const std::string& errorText);
    // Reads the state file and fills the selector; the name in its line 1.
    std::string ReadStateAndShowProfiles();
    template <typename Event> void Tell(Event event);

    UserMessages& m_messages;
    SessionPage& m_page;
    SessionDisplay& m_display;
    const DataPaths m_paths;
    StateFileKeeper m_stateFile;
    ProfilesIniKeeper m_profilesIni;
    bool m_profilesIniFaultTold = false;
    CProfileList m_profiles;
    CDirectoryDatabase m_database;
    CProfile m_currentProfile;
    bool m_bHaveProfile = false;
    std::string m_strCurrentDirectory;
    bool m_bFillPending = false;
    std::string m_fillAddress; // the submission address the armed fill belongs to
    SubmitWatcher m_watcher;
    DirectoryLearning m_learning;
    std::vector<std::string> m_entries;
    std::vector<bool> m_skipped; // for each entry: skipped by the profile whose marks the list shows
    std::string m_listProfileName; // whose marks the list shows
    FillPlan m_lastPlan; // the plan of the fill asked for last, to tell which texts it chose
    SuccessTextQuestion m_successTextQuestion;
    // The filled submission page of a directory awaiting its success text.
    std::string m_submissionPageDirectory;
    std::string m_submissionPage;
    bool m_databaseReady = false;
    std::vector<SessionObserver*> m_observers;
    // Answers that arrive after the session is gone find this false.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
