// The session's part in learning a new directory: the page opened with nothing
// filled, the answer handed to the observers instead of a success check, and
// the directory listed and marked once it is saved. The window is a stand-in
// that keeps the answer request until the test answers it.

#include "directorydb/OwnDirectoryFile.h"
#include "profiles/StateFile.h"
#include "session/SubmissionSession.h"
#include "support/ManualClock.h"
#include "support/RecordingSessionView.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel::test {
namespace {

// The recording window, keeping the answer request until the test answers it.
class LearningView : public RecordingSessionView {
public:
    void ReadAnswerPage(AnswerPage done) override { pendingAnswer = std::move(done); }

    AnswerPage pendingAnswer;
};

class LearningFollower : public SessionObserver {
public:
    void OnLearningAnswer(const std::string& profile, const std::string& directory, bool readable,
                          const std::string& source, const std::string&, const std::string&) override {
        answers.push_back(profile + "|" + directory + "|" + (readable ? "read" : "unread") + "|" + source);
    }
    void OnAnswerChecked(const std::string&, const std::string& directory, bool, bool found,
                         const std::string&) override {
        checks.push_back(directory + (found ? " found" : " not found"));
    }
    std::vector<std::string> answers;
    std::vector<std::string> checks;
};

const char kNew[] = "New & \"Own\"";

class SessionLearning : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(m_data / "dirdata.xml", "<r><directory name='Alpha' submiturl='http://alpha.test/add' "
                                               "onsubmit='thanks'/></r>");
    }

    void Start(const std::string& stateFile) {
        WriteFileBytes(m_data / "sv.dat", stateFile);
        m_session = std::make_unique<SubmissionSession>(m_messages, m_clock, m_view, DataPaths::In(m_data.Path()));
        m_session->AddObserver(m_follower);
        m_session->Start("about:blank");
    }

    // The learned form is sent and the answer is due.
    void SubmitAndLetTheCheckBegin() {
        m_session->OnEvent();
        m_clock.Advance(3001);
        m_session->OnTimer();
    }

    TempDir m_data;
    RecordingUserMessages m_messages;
    ManualClock m_clock{1000};
    LearningView m_view;
    LearningFollower m_follower;
    std::unique_ptr<SubmissionSession> m_session;
};

const char kSite[] = "Site\n1\nSite\n\n\n\n\n\n\n\n\n\n0\n";

TEST_F(SessionLearning, AnswerGoesToTheObserversAndTheSavedDirectoryIsListedAndMarked) {
    Start(kSite);
    ASSERT_TRUE(m_session->OpenPageForLearning(kNew, "http://new.test/add"));
    EXPECT_EQ(m_view.navigations.back(), "http://new.test/add");
    m_session->OnTimer();
    EXPECT_EQ(m_view.plans.size(), 0u) << "nothing is filled: the user fills the form";
    EXPECT_TRUE(m_session->Learning());

    SubmitAndLetTheCheckBegin();
    ASSERT_TRUE(m_view.pendingAnswer);
    m_view.pendingAnswer(true, "<p>Thanks</p>", "text/html", "http://new.test/done");
    EXPECT_EQ(m_follower.answers, (std::vector<std::string>{std::string("Site|") + kNew + "|read|<p>Thanks</p>"}));
    EXPECT_TRUE(m_follower.checks.empty()) << "no success check for a directory not yet saved";
    EXPECT_TRUE(m_messages.Messages().empty());

    std::string error;
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", OwnDirectory{kNew, "http://new.test/add", "Thanks", {}},
                                      nullptr, error));
    m_session->FinishLearning(kNew, true, "http://new.test/done");
    EXPECT_FALSE(m_session->Learning());
    EXPECT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", std::string(kNew) + " [sent]"}));
    EXPECT_EQ(m_view.selected, 1);
    EXPECT_EQ(m_follower.checks, (std::vector<std::string>{std::string(kNew) + " found"}));
    std::istringstream stored(ReadFileBytes(m_data / "sv.dat"));
    std::string last;
    CProfileList profiles;
    ASSERT_TRUE(ReadStateStream(stored, last, profiles));
    EXPECT_TRUE(profiles.IsSent("Site", kNew));
}

TEST_F(SessionLearning, NotWentThroughListsItUnmarked) {
    Start(kSite);
    ASSERT_TRUE(m_session->OpenPageForLearning(kNew, "http://new.test/add"));
    std::string error;
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", OwnDirectory{kNew, "http://new.test/add", "ok", {}},
                                      nullptr, error));
    m_session->FinishLearning(kNew, false, "http://new.test/done");
    EXPECT_EQ(m_view.entries.back(), std::string(kNew) + " [not sent]");
    EXPECT_EQ(m_follower.checks, (std::vector<std::string>{std::string(kNew) + " not found"}));
}

TEST_F(SessionLearning, ChoosingADirectoryEndsLearningAndItsAnswerIsCheckedAsUsual) {
    Start(kSite);
    ASSERT_TRUE(m_session->OpenPageForLearning(kNew, "http://new.test/add"));
    m_session->OnSelchangeDirectoryList(0);
    EXPECT_FALSE(m_session->Learning());
    m_session->OnTimer(); // the automatic fill of Alpha
    EXPECT_EQ(m_view.plans.size(), 1u);
    SubmitAndLetTheCheckBegin();
    ASSERT_TRUE(m_view.pendingAnswer);
    m_view.pendingAnswer(true, "<p>thanks</p>", "text/html", "http://alpha.test/done");
    EXPECT_TRUE(m_follower.answers.empty());
    EXPECT_EQ(m_follower.checks, (std::vector<std::string>{"Alpha found"}));
}

// An imported directory has no success text until the user confirms one. An
// empty success text counts every submission as a success, so until then its
// submissions must stay "not confirmed"; a directory of the user's own with an
// empty success text that was not imported is still counted as before.
TEST_F(SessionLearning, AnImportedDirectoryWithoutASuccessTextIsNeverMarkedSent) {
    WriteFileBytes(m_data / "mydirdata.xml",
                   "<r><directory name='Imported' submiturl='http://imported.test/add' onsubmit='' imported='rules'>"
                   "<item name='url' index='0' type='edit' value='#url#'/></directory>"
                   "<directory name='Own' submiturl='http://own.test/add' onsubmit=''/>"
                   "<directory name='Confirmed' submiturl='http://confirmed.test/add' onsubmit='Thanks' "
                   "imported='family:x'/></r>");
    Start(kSite);
    ASSERT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", "Imported [not sent]", "Own [not sent]",
                                                        "Confirmed [not sent]"}));
    for (int index : {1, 2, 3}) {
        m_session->OnSelchangeDirectoryList(index);
        m_session->OnTimer();
        SubmitAndLetTheCheckBegin();
        ASSERT_TRUE(m_view.pendingAnswer);
        m_view.pendingAnswer(true, "<p>Thanks</p>", "text/html", "http://x.test/done");
        m_view.pendingAnswer = nullptr;
    }
    EXPECT_EQ(m_follower.checks,
              (std::vector<std::string>{"Imported not found", "Own found", "Confirmed found"}));
    EXPECT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", "Imported [not sent]", "Own [sent]",
                                                        "Confirmed [sent]"}));
    EXPECT_TRUE(m_session->Database().AwaitsSuccessText("Imported"));
    EXPECT_FALSE(m_session->Database().AwaitsSuccessText("Own"));
    EXPECT_FALSE(m_session->Database().AwaitsSuccessText("Confirmed"));
    EXPECT_FALSE(m_session->Database().AwaitsSuccessText("Alpha"));
}

TEST_F(SessionLearning, WithoutAProfileNothingOpens) {
    Start("\n1\nSite\n\n\n\n\n\n\n\n\n\n0\n");
    EXPECT_FALSE(m_session->OpenPageForLearning(kNew, "http://new.test/add"));
    EXPECT_FALSE(m_session->Learning());
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Please create a profile first!");
    EXPECT_EQ(m_view.navigations, (std::vector<std::string>{"about:blank"}));
}

// The session arms the automatic fill only for an address the database may
// open, and fills only a page on that address's site; the user's own "Fill
// current page" fills whatever is shown.
TEST_F(SessionLearning, TheAutomaticFillKeepsToTheSubmissionAddresssSite) {
    WriteFileBytes(m_data / "dirdata.xml",
                   "<r><directory name='File' submiturl='file:///etc/passwd' onsubmit='x'/>"
                   "<directory name='Web' submiturl='http://dir.test/add' onsubmit='x'/></r>");
    Start(kSite);
    int opened = 0;
    struct Opened : SessionObserver {
        int& count;
        explicit Opened(int& c) : count(c) {}
        void OnDirectoryOpened(const std::string&, const std::string&, const std::string&) override { ++count; }
    } follower(opened);
    m_session->AddObserver(follower);

    m_session->OnSelchangeDirectoryList(0);
    EXPECT_FALSE(m_session->FillPending());
    EXPECT_EQ(opened, 0) << "a refused address opens nothing";

    m_session->OnSelchangeDirectoryList(1);
    ASSERT_TRUE(m_session->FillPending());
    EXPECT_EQ(opened, 1);
    m_view.shown = "http://parked.test/?from=dir.test"; // where the site now sends the browser
    m_session->OnTimer();
    EXPECT_FALSE(m_session->FillPending());
    EXPECT_EQ(m_view.plans.size(), 0u);
    EXPECT_EQ(m_view.notes, (std::vector<std::string>{"Nothing was filled: the page is on parked.test, not on "
                                                      "dir.test. \"Fill current page\" fills it all the same."}));
    m_session->OnFillCurrentPage();
    EXPECT_EQ(m_view.plans.size(), 1u);

    m_session->OnSelchangeDirectoryList(1);
    m_view.shown = "https://www.dir.test/add";
    m_session->OnTimer();
    EXPECT_EQ(m_view.plans.size(), 2u);
    m_session->RemoveObserver(follower);
}

} // namespace
} // namespace vantorel::test
