// The session's part in learning a new directory: the page opened with nothing
// filled, the answer handed to the observers instead of a success check, and
// the directory listed and marked once it is saved. The window is a stand-in
// that keeps the answer request until the test answers it.

#include "directorydb/OwnDirectoryFile.h"
#include "learning/LearnedForm.h"
#include "profiles/StateFile.h"
#include "session/SubmissionSession.h"
#include "support/ManualClock.h"
#include "support/RecordingSessionView.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel::test {
namespace {

// The recording window, keeping the answer request until the test answers it.
class LearningView : public RecordingSessionView {
public:
    // Keeps the callback instead of answering; the test calls it later with the arguments it
    // chooses.
    void ReadAnswerPage(AnswerPage done) override { pendingAnswer = std::move(done); }

    // Empty until the session asks for a read; tests check it is set and reset it to nullptr so a
    // finished request is not answered twice.
    AnswerPage pendingAnswer;
};

// Flattens the two callbacks into strings so one vector comparison checks both content and order.
class LearningFollower : public SessionObserver {
public:
    void OnLearningAnswer(const std::string& profile, const std::string& directory, bool readable,
                          const std::string& source, const std::string&, const std::string&) override {
        // Fields are joined with "|", and readable is written as "read" or "unread".
        answers.push_back(profile + "|" + directory + "|" + (readable ? "read" : "unread") + "|" + source);
    }
    void OnAnswerChecked(const std::string&, const std::string& directory, bool, bool found,
                         const std::string&) override {
        checks.push_back(directory + (found ? " found" : " not found"));
    }
    std::vector<std::string> answers;
    std::vector<std::string> checks;
};

// The ampersand and quotes check that the saved name is escaped: families.xml must hold "New &amp;
// &quot;Own&quot;".
const char kNew[] = "New & \"Own\"";

class SessionLearning : public ::testing::Test {
protected:
    void SetUp() override {
        // Alpha's onsubmit holds its success text, which the answer check later finds in
        // "<p>thanks</p>".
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

// One profile, Site, current, with nothing marked sent: Alpha starts as "[not sent]".
const char kSite[] = "Site\n1\nSite\n\n\n\n\n\n\n\n\n\n0\n";

TEST_F(SessionLearning, AnswerGoesToTheObserversAndTheSavedDirectoryIsListedAndMarked) {
    Start(kSite);
    // Learning opens the given address directly; the directory is not yet in any database.
    ASSERT_TRUE(m_session->OpenPageForLearning(kNew, "http://new.test/add"));
    EXPECT_EQ(m_view.navigations.back(), "http://new.test/add");
    // The timer tick where an automatic fill would run; while learning it produces no fill plan.
    m_session->OnTimer();
    EXPECT_EQ(m_view.plans.size(), 0u) << "nothing is filled: the user fills the form";
    EXPECT_TRUE(m_session->Learning());

    SubmitAndLetTheCheckBegin();
    ASSERT_TRUE(m_view.pendingAnswer);
    // The window reports a readable answer with this page source.
    m_view.pendingAnswer(true, "<p>Thanks</p>", "text/html", "http://new.test/done");
    EXPECT_EQ(m_follower.answers, (std::vector<std::string>{std::string("Site|") + kNew + "|read|<p>Thanks</p>"}));
    EXPECT_TRUE(m_follower.checks.empty()) << "no success check for a directory not yet saved";
    EXPECT_TRUE(m_messages.Messages().empty());

    std::string error;
    // The test writes the learned entry to the user's own directory file itself; FinishLearning
    // then shows it after Alpha.
    ASSERT_TRUE(PutOwnDirectoryInFile(m_data / "mydirdata.xml", OwnDirectory{kNew, "http://new.test/add", "Thanks", {}},
                                      nullptr, error));
    // true here means the submission went through: the new directory is selected, marked sent and
    // checked as found.
    m_session->FinishLearning(kNew, true, "http://new.test/done");
    EXPECT_FALSE(m_session->Learning());
    EXPECT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", std::string(kNew) + " [sent]"}));
    EXPECT_EQ(m_view.selected, 1);
    EXPECT_EQ(m_follower.checks, (std::vector<std::string>{std::string(kNew) + " found"}));
    // The mark reached the state file, not only the list.
    std::istringstream stored(ReadFileBytes(m_data / "sv.dat"));
    std::string last;
    CProfileList profiles;
    ASSERT_TRUE(ReadStateStream(stored, last, profiles));
    EXPECT_TRUE(profiles.IsSent("Site", kNew));
}

// false lists the directory unmarked, and the check reports it not found.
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

// Choosing a list entry while learning ends learning, so the next answer goes through the ordinary
// success check instead of to the learning observers.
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
    // No learning answer is reported, only Alpha's ordinary check.
    EXPECT_TRUE(m_follower.answers.empty());
    EXPECT_EQ(m_follower.checks, (std::vector<std::string>{"Alpha found"}));
}

// An imported directory has no success text until the user confirms one. An
// empty success text counts every submission as a success, so until then its
// submissions must stay "not confirmed"; a directory of the user's own with an
// empty success text that was not imported is still counted as before.
TEST_F(SessionLearning, AnImportedDirectoryWithoutASuccessTextIsNeverMarkedSent) {
    // Imported has an empty success text and an imported attribute, Own an empty text and no
    // import, Confirmed a text and an import; the user's own entries follow Alpha in the list.
    WriteFileBytes(m_data / "mydirdata.xml",
                   "<r><directory name='Imported' submiturl='http://imported.test/add' onsubmit='' imported='rules'>"
                   "<item name='url' index='0' type='edit' value='#url#'/></directory>"
                   "<directory name='Own' submiturl='http://own.test/add' onsubmit=''/>"
                   "<directory name='Confirmed' submiturl='http://confirmed.test/add' onsubmit='Thanks' "
                   "imported='family:x'/></r>");
    Start(kSite);
    ASSERT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", "Imported [not sent]", "Own [not sent]",
                                                        "Confirmed [not sent]"}));
    // Each own directory is chosen, filled on the timer, submitted, and given the same answer
    // page.
    for (int index : {1, 2, 3}) {
        m_session->OnSelchangeDirectoryList(index);
        m_session->OnTimer();
        SubmitAndLetTheCheckBegin();
        ASSERT_TRUE(m_view.pendingAnswer);
        m_view.pendingAnswer(true, "<p>Thanks</p>", "text/html", "http://x.test/done");
        // Cleared so the next round's assertion proves a new read was requested.
        m_view.pendingAnswer = nullptr;
    }
    EXPECT_EQ(m_follower.checks,
              (std::vector<std::string>{"Imported not found", "Own found", "Confirmed found"}));
    EXPECT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", "Imported [not sent]", "Own [sent]",
                                                        "Confirmed [sent]"}));
    // Only the imported entry with an empty success text still awaits one.
    EXPECT_TRUE(m_session->Database().AwaitsSuccessText("Imported"));
    EXPECT_FALSE(m_session->Database().AwaitsSuccessText("Own"));
    EXPECT_FALSE(m_session->Database().AwaitsSuccessText("Confirmed"));
    EXPECT_FALSE(m_session->Database().AwaitsSuccessText("Alpha"));
}

// The first answer of an imported directory without a success text is
// offered to the window's question with a text proposed from what the answer
// has and the filled submission page had not. Declined, nothing changes;
// confirmed, the text is saved in the entry and the directory marked sent.
TEST_F(SessionLearning, TheFirstAnswerOfAnImportedDirectoryIsOfferedForItsSuccessText) {
    // The entry records its form fields, and the test later checks that formfields survives the
    // save.
    WriteFileBytes(m_data / "mydirdata.xml",
                   "<r><directory name='Imported' submiturl='http://imported.test/add' onsubmit='' imported='rules' "
                   "formfields='url'><item name='url' index='0' type='edit' value='#url#'/></directory></r>");
    Start(kSite);
    std::vector<SuccessTextOffer> offers;
    std::optional<SuccessTextAnswer> answer;
    // The question gets each offer and returns an optional answer; an empty optional declines,
    // which is what the first round does.
    m_session->SetSuccessTextQuestion([&](const SuccessTextOffer& offer) {
        offers.push_back(offer);
        return answer;
    });
    // One round: the filled page is read first, then the answer to the submission.
    const auto submitOnce = [&] {
        m_session->OnSelchangeDirectoryList(1);
        m_session->OnTimer();
        // An empty fill result still leads the session to read the filled page, the source the
        // proposal is compared against.
        m_session->OnPageFilled(FillResult{});
        ASSERT_TRUE(m_view.pendingAnswer) << "the filled page is read";
        m_view.pendingAnswer(true, "<h1>Imported links</h1><p>Add your site here</p>", "text/html",
                             "http://imported.test/add");
        m_view.pendingAnswer = nullptr;
        SubmitAndLetTheCheckBegin();
        ASSERT_TRUE(m_view.pendingAnswer);
        // "Imported links" appears on both pages, so the proposal is only the text new in the
        // answer: "Thank you, your site was received".
        m_view.pendingAnswer(true, "<h1>Imported links</h1><p>Thank you, your site was received</p>", "text/html",
                             "http://imported.test/done");
        m_view.pendingAnswer = nullptr;
    };

    submitOnce();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].directory, "Imported");
    EXPECT_EQ(offers[0].profile, "Site");
    EXPECT_EQ(offers[0].proposal, "Thank you, your site was received");
    EXPECT_EQ(offers[0].answerAddress, "http://imported.test/done");
    EXPECT_EQ(m_follower.checks, std::vector<std::string>{"Imported not found"});
    EXPECT_TRUE(m_session->Database().AwaitsSuccessText("Imported"));

    // The confirmed text is shorter than the proposal; the file then holds the answered text, not
    // the proposal.
    answer = SuccessTextAnswer{"your site was received", true};
    submitOnce();
    // Asked again because the directory still awaited a success text after the declined round.
    EXPECT_EQ(offers.size(), 2u);
    EXPECT_EQ(m_follower.checks, (std::vector<std::string>{"Imported not found", "Imported found"}));
    EXPECT_EQ(m_view.entries, (std::vector<std::string>{"Alpha [not sent]", "Imported [sent]"}));
    EXPECT_FALSE(m_session->Database().AwaitsSuccessText("Imported"));
    const std::string file = ReadFileBytes(m_data / "mydirdata.xml");
    EXPECT_NE(file.find("onsubmit=\"your site was received\""), std::string::npos) << file;
    EXPECT_NE(file.find("formfields=\"url\""), std::string::npos) << file;
    EXPECT_TRUE(m_messages.Messages().empty());
}

// A directory learned with "use this for every directory with the same
// form" becomes a family of the user's own, and the imported directories
// whose recorded form holds its fields are refitted with it.
TEST_F(SessionLearning, ALearnedFormTeachesItsFamilyToTheImportedDirectories) {
    // Same's recorded form holds s_url and s_title and is under review; Other lacks s_title, so
    // only Same fits the learned form's fields.
    WriteFileBytes(m_data / "mydirdata.xml",
                   "<r><directory name='Same' submiturl='http://same.test/add' onsubmit='' imported='rules' "
                   "formfields='s_url s_title s_other' review='yes' reviewnote='unsure'>"
                   "<item name='s_url' index='0' type='edit' value='#url#'/></directory>"
                   "<directory name='Other' submiturl='http://other.test/add' onsubmit='' imported='rules' "
                   "formfields='s_url o_title'/></r>");
    Start(kSite);
    ASSERT_TRUE(m_session->OpenPageForLearning(kNew, "http://new.test/add"));
    // LearningFlow gives the learning state for the page opened above, on which review, accept and
    // save work in turn.
    DirectoryLearning& flow = m_session->LearningFlow();
    LearnedForm form;
    form.problem = LearnedForm::Problem::None;
    form.fields = {{"s_url", 0, "http://x.test/", false}, {"s_title", 0, "A title", false}};
    // An empty problem text means the reviewed form is accepted.
    const DirectoryLearning::FormReview review = flow.ReviewForm(form, m_session->CurrentProfile(), true);
    ASSERT_TRUE(review.problem.empty()) << review.problem;
    // Each field is given its placeholder, the same kind as the #url# value in the database.
    flow.Accept({{"s_url", 0, "#url#"}, {"s_title", 0, "#title#"}});
    // Asks for the learned form to be saved as a family and applied to matching imported
    // directories.
    flow.SetTeachFamily(true);
    // An empty returned string means the save succeeded.
    ASSERT_EQ(m_session->SaveLearnedDirectory("Thanks", false, "http://new.test/done"), "");

    const std::string families = ReadFileBytes(m_data / "families.xml");
    EXPECT_NE(families.find(std::string("name=\"") + "New &amp; &quot;Own&quot;\""), std::string::npos) << families;
    const std::string own = ReadFileBytes(m_data / "mydirdata.xml");
    const std::size_t other = own.find("name=\"Other\"");
    ASSERT_NE(other, std::string::npos);
    // Same comes first in the file, so everything before Other's name is Same's entry.
    const std::string same = own.substr(0, other);
    EXPECT_NE(same.find("s_title"), std::string::npos) << same;
    // Refitting by the family removes both review and reviewnote.
    EXPECT_EQ(same.find("review"), std::string::npos) << "the family ends the review: " << same;
    // If no later directory follows, find returns npos, and npos minus the start is so large that
    // substr takes the rest of the file.
    const std::string otherEntry = own.substr(other, own.find("<directory", other) - other);
    EXPECT_EQ(otherEntry.find("s_title"), std::string::npos) << "a form without the signature is left alone";
    EXPECT_NE(otherEntry.find("imported=\"rules\""), std::string::npos) << otherEntry;
    // A single note reports how many imported directories changed: here only Same.
    ASSERT_EQ(m_view.notes.size(), 1u);
    EXPECT_NE(m_view.notes[0].find("1 imported directory changed"), std::string::npos) << m_view.notes[0];
    EXPECT_TRUE(m_messages.Messages().empty());
}

// Without a profile learning refuses to open, shows the error once, and the only navigation stays
// the one Start made.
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
    // The file address is refused by the database, while the web address is allowed.
    WriteFileBytes(m_data / "dirdata.xml",
                   "<r><directory name='File' submiturl='file:///etc/passwd' onsubmit='x'/>"
                   "<directory name='Web' submiturl='http://dir.test/add' onsubmit='x'/></r>");
    Start(kSite);
    int opened = 0;
    // Counts opens with its own observer; it is removed at the end because it goes out of scope
    // before the fixture's session.
    struct Opened : SessionObserver {
        int& count;
        explicit Opened(int& c) : count(c) {}
        void OnDirectoryOpened(const std::string&, const std::string&, const std::string&) override { ++count; }
    } follower(opened);
    m_session->AddObserver(follower);

    // A refused address arms no fill and reports no open.
    m_session->OnSelchangeDirectoryList(0);
    EXPECT_FALSE(m_session->FillPending());
    EXPECT_EQ(opened, 0) << "a refused address opens nothing";

    m_session->OnSelchangeDirectoryList(1);
    ASSERT_TRUE(m_session->FillPending());
    EXPECT_EQ(opened, 1);
    // The page now shown is on another site than the submission address.
    m_view.shown = "http://parked.test/?from=dir.test"; // where the site now sends the browser
    // The fill is refused, the pending fill cleared, and a note tells the user why.
    m_session->OnTimer();
    EXPECT_FALSE(m_session->FillPending());
    EXPECT_EQ(m_view.plans.size(), 0u);
    EXPECT_EQ(m_view.notes, (std::vector<std::string>{"Nothing was filled: the page is on parked.test, not on "
                                                      "dir.test. \"Fill current page\" fills it all the same."}));
    // The user's own fill ignores the site rule and fills whatever is shown.
    m_session->OnFillCurrentPage();
    EXPECT_EQ(m_view.plans.size(), 1u);

    m_session->OnSelchangeDirectoryList(1);
    // A www subdomain of dir.test counts as the same site, so the timer fills it.
    m_view.shown = "https://www.dir.test/add";
    m_session->OnTimer();
    EXPECT_EQ(m_view.plans.size(), 2u);
    m_session->RemoveObserver(follower);
}

} // namespace
} // namespace vantorel::test
