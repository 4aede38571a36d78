// The form filling end to end: what the page holds after a fill, what the
// directory receives, which form's submission the window notices.

#include "E2eFixture.h"

#include "platform/Settings.h"
#include "support/GuiTestSupport.h"

#include <algorithm>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

using Values = std::vector<std::pair<std::string, std::string>>;

// A form sends a text area's line breaks as CR LF.
std::string AsSubmitted(const std::string& value) {
    std::string sent;
    for (const char c : value) {
        sent += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return sent;
}

class FormFillingTest : public E2eTest {
protected:
    // A fill is finished and its submission is being waited for; the check
    // finds the success text and marks the directory sent.
    void ExpectCheckMarksSent(const std::string& directory) {
        m_clock.Advance(3001);
        ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }));
        EXPECT_EQ(EntryOf(directory), directory + " [sent]");
    }

    // Lets the page report anything late, then says how many submissions it
    // reported. A script's answer comes back after every report the page sent
    // before it.
    int SubmissionsReportedSoFar() {
        EXPECT_EQ(RunPageScript("'flushed'"), "flushed");
        LetTimerRun();
        return m_harness.recorded.submissions;
    }
};

TEST_F(FormFillingTest, ChosenDirectoryPageIsFilledFromTheProfileAndSentAsFilled) {
    const CProfile acme = AcmeProfile();
    const std::string owner = acme.m_strFirstName + " " + acme.m_strLastName;
    struct Case {
        const char* directory;
        std::string page;
        int filled;
        int skipped;
        Values values;                    // by element id, in the page and as received
        std::vector<std::string> notSent; // fields the form does not send
    };
    const Case cases[] = {
        {demo::kPlainDirectory,
         "/plain/computers-software/submit.html",
         8,
         0,
         {{"url", acme.m_strUrl},
          {"title", acme.m_strLinkTitle},
          {"description", acme.m_strDescription},
          {"keywords", acme.m_strKeywords},
          {"email", acme.m_strEmail},
          {"owner", owner},
          {"catid", "12"},
          {"agree", "yes"}},
         // A check box takes the value but stays unchecked, so it is not sent.
         {"agree"}},
        {demo::kTextareaDirectory,
         "/textarea/submit.html",
         4,
         0,
         {{"url", acme.m_strUrl},
          {"title", acme.m_strLinkTitle},
          {"description", acme.m_strDescription + "\n\nContact: " + owner + " <" + acme.m_strEmail + ">"},
          {"keywords", acme.m_strKeywords}},
         {}},
        // A select list is left as it is.
        {demo::kSelectDirectory,
         "/select/submit.html",
         2,
         1,
         {{"url", acme.m_strUrl}, {"title", acme.m_strLinkTitle}, {"category", ""}},
         {}},
    };
    StartWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        ChooseDirectory(c.directory);
        EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_site.Url(c.page));
        const FillResult& fill = LastFillResult();
        EXPECT_EQ(fill.filled, c.filled);
        EXPECT_EQ(fill.skipped, c.skipped);
        EXPECT_TRUE(fill.hooked);
        for (const auto& [id, value] : c.values) {
            EXPECT_EQ(PageValue(id), value) << id;
        }

        const std::size_t before = m_site.Submissions().size();
        SubmitAndWaitForAnswer();
        ASSERT_EQ(m_site.Submissions().size(), before + 1);
        const demo::DemoSubmission sent = m_site.Submissions().back();
        for (const auto& [id, value] : c.values) {
            const bool kept = std::find(c.notSent.begin(), c.notSent.end(), id) != c.notSent.end();
            EXPECT_EQ(sent.HasField(id), !kept) << id;
            if (!kept) {
                EXPECT_EQ(sent.Field(id), AsSubmitted(value)) << id;
            }
        }
    }
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(FormFillingTest, OnlyTheFormOfTheLastFilledElementIsWatched) {
    StartWindow();
    ChooseDirectory(demo::kTwoFormsDirectory);
    EXPECT_TRUE(LastFillResult().hooked);
    EXPECT_EQ(RunPageScript("document.querySelector('#newsletter [name=email]').value"), "");
    EXPECT_EQ(RunPageScript("document.querySelector('#submission [name=email]').value"), AcmeProfile().m_strEmail);

    // The other form on the page is sent: nobody is told.
    ClickInPage("subscribe");
    ASSERT_TRUE(WaitForPage("/newsletter"));
    EXPECT_EQ(m_site.RequestCount("/newsletter"), 1u);
    EXPECT_EQ(SubmissionsReportedSoFar(), 0);
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());
    m_clock.Advance(10000);
    LetTimerRun();
    EXPECT_EQ(FinishedCheckCount(), 0);

    // The submission form is watched.
    GoBackAndRefill("/twoforms/submit.html");
    SubmitAndWaitForAnswer();
    ExpectCheckMarksSent(demo::kTwoFormsDirectory);
}

TEST_F(FormFillingTest, FillingTwiceRestoresTheValuesAndWatchesTheFormOnce) {
    StartWindow();
    ChooseDirectory(demo::kPlainDirectory);
    // The user changes the form, then asks for the fill twice.
    RunPageScript("document.getElementById('url').value = 'edited'; document.getElementById('title').value = ''");
    PressFillButton();
    ASSERT_TRUE(WaitForFills(2));
    EXPECT_EQ(PageValue("url"), AcmeProfile().m_strUrl);
    EXPECT_EQ(PageValue("title"), AcmeProfile().m_strLinkTitle);
    PressFillButton();
    ASSERT_TRUE(WaitForFills(3));
    EXPECT_EQ(LastFillResult().filled, 8);
    EXPECT_TRUE(LastFillResult().hooked);
    EXPECT_FALSE(m_dialog->Parts().session.FillPending());
    EXPECT_EQ(PageValue("url"), AcmeProfile().m_strUrl);

    // One submission is one report and one check.
    SubmitAndWaitForAnswer();
    EXPECT_EQ(SubmissionsReportedSoFar(), 1);
    ASSERT_EQ(m_site.Submissions().size(), 1u);
    EXPECT_EQ(m_site.Submissions()[0].Field("url"), AcmeProfile().m_strUrl);
    ExpectCheckMarksSent(demo::kPlainDirectory);
    m_clock.Advance(10000);
    LetTimerRun();
    EXPECT_EQ(FinishedCheckCount(), 1);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(FormFillingTest, FillButtonWhileThePageLoadsAsksToWait) {
    StartWindow();
    m_dialog->Parts().list.get_selection()->select(
        Gtk::TreeModel::Path(std::to_string(IndexOf(demo::kPlainDirectory))));
    ASSERT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_LOADING);
    PressFillButton();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0],
              (ShownMessage{"Please allow the page to load completly", "vantorel", MessageIcon::None}));
    // The automatic fill still comes, once the page is there.
    ASSERT_TRUE(WaitForFills(1));
    EXPECT_TRUE(LastFillResult().hooked);
    LetTimerRun();
    EXPECT_EQ(FinishedFillCount(), 1);
    EXPECT_EQ(m_messages.Messages().size(), 1u);
}

TEST_F(FormFillingTest, FillButtonBeforeAnyDirectoryFillsNothingAndWatchesNothing) {
    // A start page with a form whose fields bear the names the directories use.
    m_startPath = "/plain/general/submit.html";
    StartWindow();
    PressFillButton();
    ASSERT_TRUE(WaitForFills(1));
    EXPECT_TRUE(LastFillResult().ok);
    EXPECT_EQ(LastFillResult().filled, 0);
    EXPECT_FALSE(LastFillResult().hooked);
    EXPECT_EQ(PageValue("url"), "");
    EXPECT_TRUE(m_messages.Messages().empty());

    ClickInPage("send");
    ASSERT_TRUE(WaitForPage("/answer/ok"));
    EXPECT_EQ(SubmissionsReportedSoFar(), 0);
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(FormFillingTest, PageOwnSubmitHandlerNoLongerStopsTheSubmission) {
    StartWindow();
    ChooseDirectory(demo::kOwnOnsubmitDirectory);
    EXPECT_TRUE(LastFillResult().hooked);
    SubmitAndWaitForAnswer();
    ASSERT_EQ(m_site.Submissions().size(), 1u);
    EXPECT_EQ(m_site.Submissions()[0].Field("email"), AcmeProfile().m_strEmail);
    ExpectCheckMarksSent(demo::kOwnOnsubmitDirectory);
}

TEST_F(FormFillingTest, ScriptDrivenPageSendsTheValuesItWasTold) {
    const CProfile acme = AcmeProfile();
    StartWindow();
    ChooseDirectory(demo::kReactiveDirectory);
    SubmitAndWaitForAnswer();
    ASSERT_EQ(m_site.Submissions().size(), 1u);
    // The page sent its own copy of the fields, kept from their input events.
    const demo::DemoSubmission sent = m_site.Submissions()[0];
    EXPECT_EQ(sent.Field("origin"), "page-state");
    EXPECT_EQ(sent.Field("url"), acme.m_strUrl);
    EXPECT_EQ(sent.Field("title"), acme.m_strLinkTitle);
    EXPECT_EQ(sent.Field("description"), acme.m_strDescription);
    EXPECT_EQ(sent.Field("email"), acme.m_strEmail);
    ExpectCheckMarksSent(demo::kReactiveDirectory);
}

} // namespace
} // namespace vantorel::test
