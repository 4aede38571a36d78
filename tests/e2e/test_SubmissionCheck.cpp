// A submission end to end: the form is filled from the profile, the user sends
// it, and some three seconds later the answer page decides whether the
// directory is marked sent for the profile.

#include "E2eFixture.h"

#include "support/GuiTestSupport.h"
#include "support/TestHttpServer.h"

#include <functional>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;
using demo::kPlainDirectory;

// Runs a directory submission end to end in the real window and checks when and for whom the
// directory is marked sent once the answer page is judged. Most tests drive the fake `m_clock` by
// hand, and `LetTimerRun` lets the check's timer fire. The check runs only once more than 3000 ms
// have passed since the last submission, and only on a fully loaded HTML answer.
// `FinishedCheckCount` counts completed checks, `Submitted()` says whether the wait is still on,
// and the list entry text plus the state file show the resulting mark.
const std::string kPlainPage = "/plain/computers-software/submit.html";

// Builds the list entry text the window shows, e.g. "Zeta Links" with `sent` true gives "Zeta
// Links [sent]".
std::string WithMark(const std::string& directory, bool sent) {
    return directory + (sent ? " [sent]" : " [not sent]");
}

class SubmissionCheckTest : public E2eTest {
protected:
    // After a check has run: nothing was marked, written or shown.
    void ExpectNothingMarked(const std::string& directory) {
        EXPECT_EQ(EntryOf(directory), WithMark(directory, false));
        // Compares the whole state file with the one written at start-up, so any change to any
        // profile's marks, or to the first line, fails here.
        EXPECT_EQ(StateFileBytes(), InitialStateFile());
        EXPECT_TRUE(m_messages.Messages().empty());
    }
};

// On the real clock, as the user lives it.
TEST_F(SubmissionCheckTest, AcceptedSubmissionIsMarkedSentAfterThreeSecondsSelectedAndKept) {
    // This test uses the steady clock instead of `m_clock`, so the three seconds really pass and
    // the elapsed time is measured from `SubmitTime()`.
    StartWindow(m_steadyClock);
    // Taken before anything is chosen, so the later comparison proves that only the entry at
    // `index` changed.
    std::vector<std::string> entries = m_dialog->Parts().list.Texts();
    const int index = IndexOf(kPlainDirectory);
    ChooseDirectory(kPlainDirectory);
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_site.Url(kPlainPage));

    SubmitAndWaitForAnswer();
    const uint32_t submitTime = m_dialog->Parts().session.SubmitTime();
    ASSERT_EQ(m_site.Submissions().size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }, 15s));
    EXPECT_GT(m_steadyClock.NowMs() - submitTime, 3000u) << "checked before three seconds had passed";
    // `Submitted()` false means the wait ended with the check and did not stay armed.
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());

    // The entry is rewritten in place and selected; no other entry changes.
    entries[index] = WithMark(kPlainDirectory, true);
    EXPECT_EQ(m_dialog->Parts().list.Texts(), entries);
    EXPECT_EQ(m_dialog->Parts().list.Selected(), index);
    // The mark is on disk at once, for the profile that sent it.
    EXPECT_TRUE(StateFileSays("acme", kPlainDirectory));
    EXPECT_FALSE(StateFileSays("bravo", kPlainDirectory));
    // The state file's first line names the current profile, here "acme" followed by a newline.
    EXPECT_EQ(StateFileBytes().substr(0, 5), "acme\n");
    // The selection opens nothing: the answer page stays.
    LetTimerRun();
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_site.Url("/answer/ok"));
    EXPECT_EQ(m_site.RequestCount(kPlainPage), 1u);
    EXPECT_EQ(FinishedCheckCount(), 1);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(SubmissionCheckTest, RejectedAnswerLeavesTheDirectoryNotSent) {
    StartWindow();
    ChooseDirectory(demo::kRejectingDirectory);
    SubmitAndWaitForAnswer("/answer/rejected");
    // 3001 rather than 3000, because the check needs strictly more than three seconds, as the next
    // test shows.
    m_clock.Advance(3001);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }));
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());
    ExpectNothingMarked(demo::kRejectingDirectory);
    EXPECT_EQ(m_site.Submissions().size(), 1u);
}

TEST_F(SubmissionCheckTest, CheckFollowsTheLastSubmissionByMoreThanThreeSeconds) {
    StartWindow();
    ChooseDirectory(kPlainDirectory);
    SubmitAndWaitForAnswer();
    // Trace: the first submit is at t; after 2000 ms the second submit moves `SubmitTime` to
    // t+2000. Advancing 3000 ms makes the elapsed time exactly 3000, so no check runs. One more
    // millisecond makes it 3001, and the check runs.
    m_clock.Advance(2000);
    LetTimerRun();
    // The user goes back and sends the form a second time, two seconds later.
    GoBackAndRefill(kPlainPage);
    SubmitAndWaitForAnswer();
    EXPECT_EQ(m_dialog->Parts().session.SubmitTime(), m_clock.NowMs());
    EXPECT_EQ(m_site.Submissions().size(), 2u);

    m_clock.Advance(3000);
    LetTimerRun();
    EXPECT_EQ(FinishedCheckCount(), 0) << "three seconds after the second submission are not more than three";
    EXPECT_TRUE(m_dialog->Parts().session.Submitted());
    EXPECT_EQ(EntryOf(kPlainDirectory), WithMark(kPlainDirectory, false));

    m_clock.Advance(1);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }));
    EXPECT_EQ(EntryOf(kPlainDirectory), WithMark(kPlainDirectory, true));
    EXPECT_TRUE(StateFileSays("acme", kPlainDirectory));
}

TEST_F(SubmissionCheckTest, ChoosingADirectoryDuringTheWaitCancelsTheCheck) {
    struct Case {
        const char* what;
        std::function<void()> choose;
    };
    const Case cases[] = {
        {"another directory", [&] { ChooseDirectory(demo::kTextareaDirectory); }},
        // With the directory selected, a new profile opens its page again.
        {"the same directory again, for another profile",
         [&] {
             UserSelectsProfile("bravo");
             EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), kPlainDirectory);
             // Two fills: one from the first choice of Plain, one from reopening it for bravo.
             ASSERT_TRUE(WaitForFills(2));
             EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_site.Url("/plain/arts/submit.html"));
         }},
    };
    // Each case starts its own window and releases it at the end, so no wait or mark carries over
    // into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWindow();
        ChooseDirectory(kPlainDirectory);
        SubmitAndWaitForAnswer();
        m_clock.Advance(2000);
        c.choose();
        EXPECT_FALSE(m_dialog->Parts().session.Submitted());
        // Ten seconds is far past the delay, so a check that had survived the choice would have
        // run and been counted.
        m_clock.Advance(10000);
        LetTimerRun();
        EXPECT_EQ(FinishedCheckCount(), 0);
        ExpectNothingMarked(kPlainDirectory);
        m_dialog.reset();
    }
}

TEST_F(SubmissionCheckTest, ProfileChosenDuringTheWaitIsCreditedWithTheSubmission) {
    StartWindow();
    ChooseDirectory(kPlainDirectory);
    SubmitAndWaitForAnswer();
    // The user clears the list's selection, so that choosing another profile
    // opens no page, and picks the other profile.
    m_dialog->Parts().list.get_selection()->unselect_all();
    UserSelectsProfile("bravo");
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "bravo");
    EXPECT_TRUE(m_dialog->Parts().session.Submitted()) << "a profile change alone does not end the wait";

    m_clock.Advance(3001);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }));
    EXPECT_EQ(EntryOf(kPlainDirectory), WithMark(kPlainDirectory, true));
    EXPECT_EQ(m_dialog->Parts().list.Selected(), IndexOf(kPlainDirectory));
    // The mark goes to the profile that is current when the check runs, not to the one that sent
    // the form.
    EXPECT_TRUE(StateFileSays("bravo", kPlainDirectory));
    EXPECT_FALSE(StateFileSays("acme", kPlainDirectory));
    EXPECT_EQ(StateFileBytes().substr(0, 6), "bravo\n");
    // One request shows that selecting the marked entry did not reload the submit page.
    EXPECT_EQ(m_site.RequestCount(kPlainPage), 1u);
}

TEST_F(SubmissionCheckTest, EmptySuccessTextMarksSentWhateverTheAnswerSays) {
    const std::string name = "Open Directory";
    // The directory's `onsubmit` is empty and its answer is the rejected page. The test expects a
    // sent mark all the same.
    WriteDatabase("<?xml version='1.0' encoding='UTF-8'?><r><directory name='" + name + "' submiturl='" +
                  m_site.Url("/plain/general/submit.html?answer=rejected") +
                  "' onsubmit=''><item name='url' index='0' type='edit' value='#url#'/>"
                  "<item name='email' index='0' type='edit' value='#email#'/></directory></r>");
    StartWindow();
    ChooseDirectory(name);
    SubmitAndWaitForAnswer("/answer/rejected");
    ASSERT_EQ(m_site.Submissions().size(), 1u);
    // The `url` field sent to the site came from the acme profile's address.
    EXPECT_EQ(m_site.Submissions()[0].Field("url"), AcmeProfile().m_strUrl);
    m_clock.Advance(3001);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }));
    EXPECT_EQ(EntryOf(name), WithMark(name, true));
    EXPECT_TRUE(StateFileSays("acme", name));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(SubmissionCheckTest, AnswerThatIsNotHtmlIsNotChecked) {
    // An answer in plain text that holds the success text all the same.
    TestHttpServer server;
    // The form posts to `/answer`, which replies as `text/plain` even though the body contains the
    // success text.
    server.Server().Get("/submit.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body><form method='post' action='/answer'><input name='url' id='url'>"
                             "<button type='submit' id='send'>Send</button></form></body></html>",
                             "text/html");
    });
    server.Server().Post("/answer", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string("Thank you, ") + demo::kSuccessText + ".\n", "text/plain");
    });
    server.Start();
    const std::string name = "Text Directory";
    WriteDatabase("<r><directory name='" + name + "' submiturl='" + server.Url("/submit.html") + "' onsubmit='" +
                  demo::kSuccessText + "'><item name='url' index='0' type='edit' value='#url#'/></directory></r>");
    StartWindow();
    ChooseDirectory(name);
    ClickInPage("send");
    ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.submissions == 1; }));
    // The answer must be loaded before the clock moves, or the check could find the submit page
    // still in place.
    ASSERT_TRUE(WaitForAddress(server.Url("/answer")));

    m_clock.Advance(3001);
    // The wait does end after the delay, yet no check is counted and nothing is marked, because
    // the answer is not HTML.
    ASSERT_TRUE(PumpUntil([&] { return !m_dialog->Parts().session.Submitted(); })) << "the wait did not end";
    LetTimerRun();
    EXPECT_EQ(FinishedCheckCount(), 0);
    ExpectNothingMarked(name);
    // Released here while the local `server` still exists, since `server` is destroyed only at the
    // end of this scope.
    m_dialog.reset();
}

// The streamed answer sends its success text last, when the test lets it.
TEST_F(SubmissionCheckTest, SlowAnswerIsCheckedWhenItHasFinishedLoading) {
    // The site sends the first part of streamed answers and keeps the rest, including the success
    // text, until `ReleaseHeldAnswers`.
    m_site.HoldStreamedAnswers();
    StartWindow();
    ChooseDirectory(demo::kVerySlowDirectory);
    ClickInPage("send");
    ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.submissions == 1 && m_site.Submissions().size() == 1; }));
    m_clock.Advance(3001);
    // The first part of the answer is shown while the rest is held back.
    ASSERT_TRUE(PumpUntil([&] {
        // The `wait` element belongs to the first part, so finding it shows the page has begun but
        // not finished loading.
        return RunPageScript("document.getElementById('wait') !== null ? 'shown' : 'not yet'") == "shown";
    })) << "the answer's first part did not come";
    LetTimerRun();
    // The timer has fired while the page is still loading; the check must keep waiting instead of
    // judging a partial page.
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_LOADING);
    EXPECT_EQ(FinishedCheckCount(), 0) << "checked while the answer was still loading";
    EXPECT_TRUE(m_dialog->Parts().session.Submitted());

    m_site.ReleaseHeldAnswers();
    // Thirty seconds, because the released remainder of the answer must still arrive and finish
    // loading before the check runs.
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }, 30s));
    EXPECT_EQ(EntryOf(demo::kVerySlowDirectory), WithMark(demo::kVerySlowDirectory, true));
    EXPECT_TRUE(StateFileSays("acme", demo::kVerySlowDirectory));
    EXPECT_TRUE(m_messages.Messages().empty());
}

} // namespace
} // namespace vantorel::test
