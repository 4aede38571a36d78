/*
 * Tests of the history recorder, which turns the flow's events (a directory opened, its page
 * filled, the form submitted, the answer checked, the window finished, a hand mark) into attempt
 * records in an SQLite file. Most tests drive the recorder straight through Play with a fixed
 * clock, then read the stored records back through Records and check what the user was told. The
 * history file is made by the first record, so a run with nothing to record leaves no file. The
 * last test puts the recorder behind a real SubmissionSession to show that a history fault never
 * stops the sent mark or the state file.
 */
#include "history/HistoryRecorder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profiles/StateFile.h"
#include "session/SubmissionSession.h"
#include "support/ManualClock.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The one time every recorder's clock gives, so every expected record carries the same date.
constexpr std::int64_t kNow = 1700000000;

// Reads back every stored record in stored order; a failed read fails the test but still returns
// what was read.
std::vector<AttemptRecord> Records(const HistoryRecorder& recorder) {
    std::vector<AttemptRecord> records;
    if (recorder.NotStarted()) {
        return records; // nothing was ever recorded, so there is no file
    }
    std::string error;
    EXPECT_TRUE(recorder.Store().ReadAll(records, error)) << error;
    return records;
}

// The events of the flow, in the order a test plays them.
enum class Step { OpenA, OpenB, Submit, CheckAFound, CheckANotFound, CheckBFound, Finish };

// Each step is one recorder call; the A and B steps keep profile, directory and address matched to
// the records the tests expect, and the two A checks differ only in the fourth argument, which
// decides Sent against NotConfirmed.
void Play(HistoryRecorder& recorder, Step step) {
    switch (step) {
    case Step::OpenA:
        recorder.OnDirectoryOpened("Acme", "Dir A", "https://a.example/add");
        break;
    case Step::OpenB:
        recorder.OnDirectoryOpened("Bravo", "Dir B", "https://b.example/add");
        break;
    case Step::Submit:
        recorder.OnFormSubmitted();
        break;
    case Step::CheckAFound:
        recorder.OnAnswerChecked("Acme", "Dir A", true, true, "https://a.example/thanks");
        break;
    case Step::CheckANotFound:
        recorder.OnAnswerChecked("Acme", "Dir A", true, false, "https://a.example/error");
        break;
    case Step::CheckBFound:
        recorder.OnAnswerChecked("Bravo", "Dir B", true, true, "https://b.example/thanks");
        break;
    case Step::Finish:
        recorder.Finish();
        break;
    }
}

TEST(HistoryRecorder, OneRecordForEachSubmittedAttempt) {
    const AttemptRecord sentA{
        kNow, "Acme", "Dir A", "https://a.example/add", AttemptOutcome::Sent, "https://a.example/thanks", ""};
    const AttemptRecord notConfirmedA{
        kNow, "Acme", "Dir A", "https://a.example/add", AttemptOutcome::NotConfirmed, "https://a.example/error", ""};
    // No answer was checked, so the answer address stays empty.
    const AttemptRecord abandonedA{kNow, "Acme", "Dir A", "https://a.example/add", AttemptOutcome::Abandoned, "", ""};
    const AttemptRecord sentB{
        kNow, "Bravo", "Dir B", "https://b.example/add", AttemptOutcome::Sent, "https://b.example/thanks", ""};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<AttemptRecord> expected;
    };
    // Traced: in "another page opened first", opening B while A's submission is pending closes A
    // as Abandoned, then B's found check gives Sent. In "window closed first" the second Finish
    // adds nothing. In "a late check of an earlier page" the check for B, while A is pending,
    // records nothing for B and A is abandoned at Finish.
    const Case cases[] = {
        {"sent", {Step::OpenA, Step::Submit, Step::CheckAFound}, {sentA}},
        {"not confirmed", {Step::OpenA, Step::Submit, Step::CheckANotFound}, {notConfirmedA}},
        {"another page opened first",
         {Step::OpenA, Step::Submit, Step::OpenB, Step::Submit, Step::CheckBFound},
         {abandonedA, sentB}},
        {"window closed first", {Step::OpenA, Step::Submit, Step::Finish, Step::Finish}, {abandonedA}},
        {"never submitted", {Step::OpenA, Step::OpenB, Step::Finish}, {}},
        {"a late check of an earlier page", {Step::OpenA, Step::Submit, Step::CheckBFound, Step::Finish}, {abandonedA}},
        {"submitted again after the check",
         {Step::OpenA, Step::Submit, Step::CheckANotFound, Step::Submit, Step::CheckAFound},
         {notConfirmedA, sentA}},
        {"a submission with no page opened", {Step::Submit, Step::CheckAFound, Step::Finish}, {}},
    };
    // Each case gets its own folder and recorder, so no records carry over between cases.
    for (const Case& c : cases) {
        TempDir dir;
        RecordingUserMessages messages;
        HistoryRecorder recorder(messages, dir / "history.sqlite", [] { return kNow; });
        recorder.Open();
        for (Step step : c.steps) {
            Play(recorder, step);
        }
        EXPECT_EQ(Records(recorder), c.expected) << c.name;
        // The file is made by the first record, not before.
        EXPECT_EQ(std::filesystem::exists(dir / "history.sqlite"), !c.expected.empty()) << c.name;
        // A flow with no fault tells the user nothing.
        EXPECT_TRUE(messages.Messages().empty()) << c.name;
    }
}

// The fill's texts belong to the attempt that was open when OnPageFilled came; opening B starts an
// attempt with empty texts.
TEST(HistoryRecorder, TheTextsTheFillChoseGoWithTheirAttempt) {
    TempDir dir;
    RecordingUserMessages messages;
    HistoryRecorder recorder(messages, dir / "history.sqlite", [] { return kNow; });
    recorder.Open();
    FillResult filled;
    filled.texts = "title: Short\ndesc: Another description";
    Play(recorder, Step::OpenA);
    recorder.OnPageFilled(filled);
    Play(recorder, Step::Submit);
    Play(recorder, Step::CheckAFound);
    // A page opened anew starts an attempt without them until its fill tells.
    Play(recorder, Step::OpenB);
    Play(recorder, Step::Submit);
    Play(recorder, Step::CheckBFound);
    const std::vector<AttemptRecord> records = Records(recorder);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].texts, "title: Short\ndesc: Another description");
    EXPECT_EQ(records[1].texts, "");
}

// A hand mark is recorded at once, with no submission; for the opened directory it carries that
// page's address, for any other directory an empty one, and true or false chooses marked or
// unmarked.
TEST(HistoryRecorder, HandMarksAreRecorded) {
    TempDir dir;
    RecordingUserMessages messages;
    HistoryRecorder recorder(messages, dir / "history.sqlite", [] { return kNow; });
    recorder.Open();
    Play(recorder, Step::OpenA);
    recorder.RecordHandMark("Acme", "Dir A", true);
    recorder.RecordHandMark("Acme", "Other", false);
    EXPECT_EQ(Records(recorder), (std::vector<AttemptRecord>{
                                     {kNow, "Acme", "Dir A", "https://a.example/add", AttemptOutcome::MarkedByHand, "", ""},
                                     {kNow, "Acme", "Other", "", AttemptOutcome::UnmarkedByHand, "", ""}}));
}

// 4096 bytes of 'x' are not an SQLite file: Open moves it aside under a history.sqlite.damaged-
// name, warns once, and later records go to a new file.
TEST(HistoryRecorder, ADamagedHistoryIsReportedWithTheOldFilesName) {
    TempDir dir;
    test::WriteFileBytes(dir / "history.sqlite", std::string(4096, 'x'));
    RecordingUserMessages messages;
    HistoryRecorder recorder(messages, dir / "history.sqlite", [] { return kNow; });
    recorder.Open();
    ASSERT_EQ(messages.Messages().size(), 1u);
    const ShownMessage& shown = messages.Messages()[0];
    EXPECT_NE(shown.text.find((dir / "history.sqlite.damaged-").string()), std::string::npos) << shown.text;
    EXPECT_EQ(shown.icon, MessageIcon::Warning);
    Play(recorder, Step::OpenA);
    Play(recorder, Step::Submit);
    Play(recorder, Step::CheckAFound);
    EXPECT_EQ(Records(recorder).size(), 1u);
}

// A history that could not be opened is not given up for the run: the next
// record tries again, and is kept once the file can be opened.
TEST(HistoryRecorder, AHistoryThatCouldNotBeOpenedIsTriedAgainAtTheNextRecord) {
    // The parent folder is missing, so the first record fails and the single message says it will
    // be tried again; once the folder exists B's record is kept, A's stays lost, and no second
    // message is shown.
    TempDir dir;
    const fs::path file = dir / "later" / "history.sqlite";
    RecordingUserMessages messages;
    HistoryRecorder recorder(messages, file, [] { return kNow; });
    recorder.Open();
    Play(recorder, Step::OpenA);
    Play(recorder, Step::Submit);
    Play(recorder, Step::CheckAFound); // the folder is not there: not kept
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].text.find("tried again"), std::string::npos) << messages.Messages()[0].text;

    fs::create_directory(dir / "later");
    Play(recorder, Step::OpenB);
    Play(recorder, Step::Submit);
    Play(recorder, Step::CheckBFound);
    const std::vector<AttemptRecord> records = Records(recorder);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].directory, "Dir B");
    EXPECT_EQ(messages.Messages().size(), 1u);
}

// The session's window, reduced to what the flow needs: every page is complete
// HTML, and every answer is the success page.
class AnsweringView : public SessionView {
public:
    // Each override the flow does not need is left empty.
    void Navigate(const std::string&) override {}
    void NavigateFromDatabase(const std::string&, const std::string&) override {}
    // Every page is the directory's.
    std::string PageAddress() const override { return "https://d.example/add"; }
    void ShowStatus(const std::string&) override {}
    bool PageComplete() const override { return true; }
    bool PageIsHtml() const override { return true; }
    void FillPage(const std::string&) override {}
    // The answer comes back at once and holds the text the test's dirdata.xml gives as the
    // directory's onsubmit, so every check finds it.
    void ReadAnswerPage(AnswerPage done) override {
        done(true, "<html><body>Thanks for your link</body></html>", "text/html", "https://d.example/thanks");
    }
    void ShowProfiles(const std::vector<std::string>&, const std::string*) override {}
    void ShowDirectoryEntries(const std::vector<std::string>&) override {}
    void ReplaceDirectoryEntry(std::size_t, const std::string&) override {}
    void SelectDirectoryEntry(int) override {}
};

// Submits to the one directory with Acme current and waits out the check.
void SubmitOnce(SubmissionSession& session, ManualClock& clock) {
    // Selects entry 0, lets the first timer fill the page, then the event submits; the clock is
    // moved on by 3500 before the second timer so the check runs.
    session.OnSelchangeDirectoryList(0);
    session.OnTimer(); // the fill
    session.OnEvent();
    clock.Advance(3500);
    session.OnTimer(); // the check
}

// Two faults: the history's folder is missing, or another connection holds the file locked. Each
// submits twice, so each fault happens twice but must be told once.
TEST(HistoryRecorder, AHistoryFaultNeverStopsTheMarkOrTheStateFile) {
    enum class Fault { NoFolder, Locked };
    for (Fault fault : {Fault::NoFolder, Fault::Locked}) {
        TempDir dir;
        test::WriteFileBytes(dir / "dirdata.xml", "<r><directory name=\"Dir\" submiturl=\"https://d.example/add\""
                                                  " onsubmit=\"Thanks for your link\"/></r>");
        CProfileList profiles;
        CProfile acme;
        acme.m_strName = "Acme";
        profiles.AddProfile(acme);
        std::string error;
        ASSERT_TRUE(WriteStateFile(dir / "sv.dat", "Acme", profiles, error)) << error;

        RecordingUserMessages messages;
        ManualClock clock(1000);
        AnsweringView view;
        SubmissionSession session(messages, clock, view, DataPaths::In(dir.Path()));
        const fs::path historyFile =
            fault == Fault::NoFolder ? dir / "missing" / "history.sqlite" : dir / "history.sqlite";
        HistoryRecorder recorder(messages, historyFile, [] { return kNow; });
        session.AddObserver(recorder);
        session.Start("about:blank");
        recorder.Open();

        // Stays null for the missing folder, where sqlite3_close on null does nothing.
        sqlite3* other = nullptr;
        if (fault == Fault::Locked) {
            // The folder exists, so Open must have shown nothing before the lock is taken.
            ASSERT_TRUE(messages.Messages().empty());
            sqlite3_open(historyFile.c_str(), &other);
            // The exclusive transaction keeps the recorder's writes failing through both
            // submissions.
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        SubmitOnce(session, clock);
        SubmitOnce(session, clock);
        // The lock is let go only after both submissions.
        sqlite3_close(other);

        // Told once, whatever the number of faults.
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_NE(messages.Messages()[0].text.find(historyFile.string()), std::string::npos)
            << messages.Messages()[0].text;
        // The mark is kept both in memory and in the state file read back from disk.
        EXPECT_TRUE(session.Profiles().IsSent("Acme", "Dir"));
        std::string lastProfile;
        CProfileList saved;
        ASSERT_TRUE(ReadStateFile(dir / "sv.dat", lastProfile, saved));
        EXPECT_TRUE(saved.IsSent("Acme", "Dir"));
        // The recorder, declared after the session, is destroyed first at the end of the
        // iteration, so it is taken off the session's observers here.
        session.RemoveObserver(recorder);
    }
}

} // namespace
} // namespace vantorel
