// Marks set and taken away by hand, and the next unsent directory, through the
// real session with a real state file and database in a folder of their own;
// the window is a recording stand-in.

#include "platform/AddressText.h"
#include "profiles/StateFile.h"
#include "session/SubmissionSession.h"
#include "support/ManualClock.h"
#include "support/RecordingSessionView.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace vantorel::test {
namespace {

using RecordingView = RecordingSessionView;

// Records what the session tells its observers, in call order, so a test can check both which
// notices came and which did not.
class HandMarkRecorder : public SessionObserver {
public:
    // Each call is kept as profile, directory and the flag: true for a mark by hand, false for one
    // taken away.
    void OnMarkedByHand(const std::string& profile, const std::string& directory, bool sent) override {
        marks.emplace_back(profile, directory, sent);
    }
    // Only the directory name is kept; the tests use this list to prove that marking by hand never
    // opens a page.
    void OnDirectoryOpened(const std::string&, const std::string& directory, const std::string&) override {
        opened.push_back(directory);
    }
    std::vector<std::tuple<std::string, std::string, bool>> marks;
    std::vector<std::string> opened;
};

// Each test gets its own temporary folder, so the database and state file written here start fresh
// and nothing leaks between tests.
class HandMarks : public ::testing::Test {
protected:
    void SetUp() override {
        // The database lists Alpha, Beta and Gamma in this order, so they sit at list indices 0, 1
        // and 2; Beta's address carries a port for the host test below.
        WriteFileBytes(m_data / "dirdata.xml", "<r><directory name='Alpha' submiturl='http://alpha.test/add'/>"
                                               "<directory name='Beta' submiturl='https://beta.test:8443/x'/>"
                                               "<directory name='Gamma' submiturl='http://gamma.test/'/></r>");
    }

    // Starts a session on a state file holding the named profiles; the first is current.
    void Start(const std::string& stateFile) {
        WriteFileBytes(m_data / "sv.dat", stateFile);
        m_session = std::make_unique<SubmissionSession>(m_messages, m_clock, m_view, DataPaths::In(m_data.Path()));
        // The recorder is added before Start, so no notice sent from Start on is missed.
        m_session->AddObserver(m_recorder);
        m_session->Start("about:blank");
    }
    // Reads the state file back from disk instead of asking the session, so a passing check proves
    // the change was written, not just held in memory.
    CProfileList StoredProfiles(std::string* firstLine = nullptr) {
        std::istringstream in(ReadFileBytes(m_data / "sv.dat"));
        std::string last;
        CProfileList profiles;
        // EXPECT rather than ASSERT because the helper must return a value; a failed read marks
        // the test failed and still returns what was parsed.
        EXPECT_TRUE(ReadStateStream(in, last, profiles));
        if (firstLine != nullptr) {
            *firstLine = last;
        }
        return profiles;
    }

    TempDir m_data;
    RecordingUserMessages m_messages;
    ManualClock m_clock{1000};
    RecordingView m_view;
    HandMarkRecorder m_recorder;
    std::unique_ptr<SubmissionSession> m_session;
};

// Holds one profile, Site, as current, with Gamma already marked sent, as the first entries check
// in the mark test shows.
const char* const kSiteWithGamma = "Site\n1\nSite\n\n\n\n\n\n\n\n\n\n1\nGamma\n";

TEST_F(HandMarks, MarkAndUnmarkReachTheStateFileAtOnceAndKeepTheSelection) {
    Start(kSiteWithGamma);
    // Each entry is the directory name followed by " [sent]" or " [not sent]" for the current
    // profile.
    ASSERT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", "Beta [not sent]", "Gamma [sent]"}));

    // The second argument is the selection to keep; the window's selection afterwards equals it,
    // not the marked index.
    EXPECT_TRUE(m_session->MarkSentByHand(1, 0));
    EXPECT_EQ(m_view.entries[1], "Beta [sent]");
    EXPECT_EQ(m_view.selected, 0);
    // Read straight from the file after the call: the mark is written at once.
    EXPECT_TRUE(StoredProfiles().IsSent("Site", "Beta"));
    // Already sent: nothing changes, nothing is told.
    EXPECT_FALSE(m_session->MarkSentByHand(1, 0));

    // A selection of -1 leaves nothing selected.
    EXPECT_TRUE(m_session->UnmarkByHand(2, -1));
    EXPECT_EQ(m_view.entries[2], "Gamma [not sent]");
    EXPECT_EQ(m_view.selected, -1);
    std::string firstLine;
    const CProfileList stored = StoredProfiles(&firstLine);
    EXPECT_EQ(firstLine, "Site");
    EXPECT_FALSE(stored.IsSent("Site", "Gamma"));
    EXPECT_TRUE(stored.IsSent("Site", "Beta"));
    // Unmarking twice, and marking an index past the end (7 of 3), both return false and report
    // nothing to observers.
    EXPECT_FALSE(m_session->UnmarkByHand(2, -1));
    EXPECT_FALSE(m_session->MarkSentByHand(7, -1));

    // Only the two calls that changed something reached the observer.
    EXPECT_EQ(m_recorder.marks, (std::vector<std::tuple<std::string, std::string, bool>>{{"Site", "Beta", true},
                                                                                         {"Site", "Gamma", false}}));
    // The session's own entry texts stay in step with the window's.
    EXPECT_EQ(m_session->DirectoryEntries(), m_view.entries);
    EXPECT_TRUE(m_messages.Messages().empty());
    // Marks by hand open nothing.
    EXPECT_TRUE(m_recorder.opened.empty());
}

// Without a current profile each hand action shows the same error as a click would, and changes
// nothing.
TEST_F(HandMarks, WithoutAProfileTheUserIsToldAsAClickTellsThem) {
    // The first line, read back elsewhere as the current profile's name, is empty here, so the
    // session has no current profile.
    Start("\n1\nSite\n\n\n\n\n\n\n\n\n\n0\n");
    // Snapshot of the file so the test can prove afterwards that no action wrote it.
    const std::string before = ReadFileBytes(m_data / "sv.dat");
    EXPECT_FALSE(m_session->MarkSentByHand(0, -1));
    EXPECT_FALSE(m_session->UnmarkByHand(0, -1));
    m_session->OpenNextUnsent(-1);
    // One message for each of the three actions.
    ASSERT_EQ(m_messages.Messages().size(), 3u);
    for (const ShownMessage& message : m_messages.Messages()) {
        EXPECT_EQ(message.text, "Please create a profile first!");
        EXPECT_EQ(message.caption, "Error");
    }
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), before);
    EXPECT_TRUE(m_recorder.marks.empty());
    EXPECT_TRUE(m_recorder.opened.empty());
}

// With selection 0 (Alpha) the next unsent entry is Beta at index 1; from Beta, Gamma is sent, so
// the search wraps round to Alpha.
TEST_F(HandMarks, NextUnsentOpensAsAChoiceDoesAndSaysWhenAllAreSent) {
    Start(kSiteWithGamma);
    m_session->OpenNextUnsent(0);
    EXPECT_EQ(m_view.selected, 1);
    EXPECT_EQ(m_recorder.opened, std::vector<std::string>{"Beta"});
    EXPECT_EQ(m_view.navigations.back(), "https://beta.test:8443/x");
    // Opening this way arms the automatic fill exactly as a click on the list does.
    EXPECT_TRUE(m_session->FillPending());
    // Past Gamma (sent), round to Alpha.
    m_session->OpenNextUnsent(1);
    EXPECT_EQ(m_view.selected, 0);
    EXPECT_EQ(m_session->CurrentDirectory(), "Alpha");

    // With Gamma already sent, marking Alpha and Beta leaves no unsent directory.
    m_session->MarkSentByHand(0, 0);
    m_session->MarkSentByHand(1, 0);
    // Navigation count saved so the test can prove that the search finding nothing opens no page.
    const std::size_t navigations = m_view.navigations.size();
    m_session->OpenNextUnsent(0);
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Every directory is marked sent for Site.");
    EXPECT_EQ(m_view.selected, 0);
    EXPECT_EQ(m_view.navigations.size(), navigations);
}

// OpenDirectoryByName needs the bare directory name; a list text with its mark, or a name not in
// the database, returns false and leaves selection and page as they were.
TEST_F(HandMarks, OpeningByNameSelectsAndOpensAsAClickDoesAndAnUnknownNameChangesNothing) {
    Start(kSiteWithGamma);
    // A sent directory opens too: a results window or the history names it.
    EXPECT_TRUE(m_session->OpenDirectoryByName("Gamma"));
    // Gamma is index 2, so the list selection follows the name.
    EXPECT_EQ(m_view.selected, 2);
    EXPECT_EQ(m_recorder.opened, std::vector<std::string>{"Gamma"});
    EXPECT_EQ(m_view.navigations.back(), "http://gamma.test/");
    EXPECT_TRUE(m_session->FillPending());

    const std::size_t navigations = m_view.navigations.size();
    EXPECT_FALSE(m_session->OpenDirectoryByName("Gamma [sent]")) << "a list text is no name";
    EXPECT_FALSE(m_session->OpenDirectoryByName("Delta"));
    EXPECT_EQ(m_view.selected, 2);
    EXPECT_EQ(m_view.navigations.size(), navigations);
    EXPECT_EQ(m_session->CurrentDirectory(), "Gamma");
    EXPECT_TRUE(m_messages.Messages().empty());
}

// EditProfiles runs the edit callback on the session's profile list, writes the result to the
// state file, then calls the second callback for the index to select.
TEST_F(HandMarks, EditingTheProfilesGoesThroughTheSessionAndReachesTheStateFile) {
    Start(kSiteWithGamma);
    m_session->OpenDirectoryByName("Beta");
    bool edited = false;
    m_session->EditProfiles(
        [&](CProfileList& profiles) {
            CProfile other;
            other.m_strName = "Other";
            profiles.AddProfile(other);
            edited = true;
        },
        [&] {
            // Asked once the edit is over, for the entry that stays selected.
            EXPECT_TRUE(edited);
            return 1;
        });
    // The edit ran synchronously, inside EditProfiles.
    EXPECT_TRUE(edited);
    CProfile stored;
    // The added profile is found in the file on disk.
    EXPECT_TRUE(StoredProfiles().FindProfile("Other", stored));
    // The selection is the index the second callback returned.
    EXPECT_EQ(m_view.selected, 1);
}

TEST_F(HandMarks, SubmissionAddressAndItsHost) {
    Start(kSiteWithGamma);
    EXPECT_EQ(m_session->SubmissionAddress(1), "https://beta.test:8443/x");
    // Index 3 is past the three entries and -1 is no entry; both give an empty string rather than
    // failing.
    EXPECT_EQ(m_session->SubmissionAddress(3), "");
    EXPECT_EQ(m_session->SubmissionAddress(-1), "");
    // The host the list's tooltip shows beside a cut-off entry: without the
    // port, and none where there is no address.
    EXPECT_EQ(WebAddressHost(m_session->SubmissionAddress(0)), "alpha.test");
    EXPECT_EQ(WebAddressHost(m_session->SubmissionAddress(1)), "beta.test");
    // No address gives an empty host.
    EXPECT_EQ(WebAddressHost(m_session->SubmissionAddress(3)), "");
}

// Works on CProfileList directly, without a session or files.
TEST(ProfileListMarks, UnmarkSentTakesOnlyThatMarkAway) {
    CProfileList profiles;
    CProfile site;
    site.m_strName = "Site";
    // "AB" shares letters with "A" and "B", so a match by part would take the wrong marks away.
    site.m_sentDirectories = {"A", "AB", "B"};
    profiles.AddProfile(site);
    EXPECT_TRUE(profiles.UnmarkSent("Site", "AB"));
    // A second removal and an unknown profile both return false.
    EXPECT_FALSE(profiles.UnmarkSent("Site", "AB"));
    EXPECT_FALSE(profiles.UnmarkSent("Other", "A"));
    EXPECT_EQ(profiles.Profiles()[0].m_sentDirectories, (SentDirectories{"A", "B"}));
    EXPECT_TRUE(profiles.UnmarkSent("Site", "B"));
    EXPECT_TRUE(profiles.UnmarkSent("Site", "A"));
    EXPECT_TRUE(profiles.Profiles()[0].m_sentDirectories.empty());
    // MarkSent still works once the list is empty.
    EXPECT_TRUE(profiles.MarkSent("Site", "C"));
    EXPECT_EQ(profiles.Profiles()[0].m_sentDirectories, (SentDirectories{"C"}));

    // Two profiles of one name: IsSent reads both, so the mark goes from both.
    CProfile twin = site;
    // The twin is a copy of Site, so it carries the same name with its own marks.
    twin.m_sentDirectories = {"C", "D"};
    profiles.AddProfile(twin);
    EXPECT_TRUE(profiles.UnmarkSent("Site", "D"));
    EXPECT_FALSE(profiles.IsSent("Site", "D"));
    EXPECT_TRUE(profiles.UnmarkSent("Site", "C"));
    EXPECT_FALSE(profiles.IsSent("Site", "C"));
    EXPECT_TRUE(profiles.Profiles()[0].m_sentDirectories.empty());
    EXPECT_TRUE(profiles.Profiles()[1].m_sentDirectories.empty());
}

} // namespace
} // namespace vantorel::test
