// Hostile submission pages against the real main window and WebKit: the window
// keeps working, fills what it can, stays responsive, and marks a directory
// sent only after the user has really submitted the hooked form.

#include "HostilePageFixture.h"
#include "PeakMemory.h"
#include "demo-site/HostilePages.h"
#include "support/GuiTestSupport.h"

#include <gtkmm/button.h>

#include <algorithm>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

// The site's record of what reached its answer pages by a form.
std::vector<demo::DemoSubmission> Posts(const demo::DemoSite& site) {
    std::vector<demo::DemoSubmission> posts = site.Submissions();
    posts.erase(std::remove_if(posts.begin(), posts.end(), [](const auto& post) { return post.method != "POST"; }),
                posts.end());
    return posts;
}

// The page replaces the DOM functions, shadows them with elements and forges
// a submission report every 50 ms: the fill still reaches every field, and
// only the user's own submission counts.
TEST_F(HostilePageTest, APageThatForgesReportsIsMarkedOnlyAfterTheRealSubmission) {
    StartWindow();
    ChooseDirectoryAndWaitForFill(demo::kHostileDomDirectory);
    const FillResult& fill = LastFillResult();
    EXPECT_TRUE(fill.ok) << fill.error;
    EXPECT_EQ(fill.filled, 3);
    EXPECT_TRUE(fill.hooked);
    EXPECT_EQ(TryPageScript("document.forms[0].elements.url.value"), std::optional<std::string>(kProfileUrl));

    ASSERT_TRUE(PumpUntil([&] { return TryPageScript("window.forged >= 20") == std::optional<std::string>("true"); }));
    m_clock.Advance(10000);
    LetTimerRun();
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());
    EXPECT_FALSE(MarkedSent(demo::kHostileDomDirectory));
    EXPECT_EQ(Posts(m_site).size(), 0u);

    UserSubmits();
    ASSERT_TRUE(WaitForPage("/answer/ok"));
    ASSERT_TRUE(RunSuccessCheck());
    EXPECT_TRUE(MarkedSent(demo::kHostileDomDirectory));
    const auto posts = Posts(m_site);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Field("url"), kProfileUrl);
    EXPECT_EQ(m_messages.Messages(), std::vector<ShownMessage>{});
}

// The page sends its own form with a value of its own, without a submit
// event, to an answer that holds the success text.
TEST_F(HostilePageTest, APageThatSendsItselfIsNeverMarkedSent) {
    StartWindow();
    ChooseDirectoryAndWaitForFill(demo::kSelfSubmittingDirectory);
    EXPECT_EQ(LastFillResult().filled, 3);
    ASSERT_TRUE(WaitForPage("/answer/ok"));
    ASSERT_EQ(Posts(m_site).size(), 1u);
    EXPECT_EQ(Posts(m_site)[0].Field("url"), "http://forged.example/");

    const int checks = FinishedCheckCount();
    m_clock.Advance(10000);
    LetTimerRun();
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());
    EXPECT_EQ(FinishedCheckCount(), checks);
    EXPECT_FALSE(MarkedSent(demo::kSelfSubmittingDirectory));
}

// The page leaves for the success page as soon as the fill touches it.
TEST_F(HostilePageTest, APageThatLeavesDuringTheFillIsNotMarkedAndTheWindowGoesOn) {
    StartWindow();
    const int fills = FinishedFillCount();
    SelectDirectory(demo::kNavigatingDirectory);
    ASSERT_TRUE(WaitForPage("/answer/ok?left=1"));
    ASSERT_TRUE(WaitForFills(fills + 1));
    m_clock.Advance(10000);
    LetTimerRun();
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());
    EXPECT_FALSE(MarkedSent(demo::kNavigatingDirectory));

    ChooseDirectoryAndWaitForFill(demo::kPlainDirectory);
    EXPECT_TRUE(LastFillResult().ok);
    EXPECT_EQ(LastFillResult().filled, 3);
}

// The page loops forever once loaded. Its fill never comes back, but the
// window's own loop and timer go on, the fill button answers at once, and
// another directory can be chosen and is filled.
TEST_F(HostilePageTest, APageThatNeverYieldsLeavesTheWindowResponsive) {
    StartWindow();
    const int fills = FinishedFillCount();
    SelectDirectory(demo::kLoopingDirectory);
    ASSERT_TRUE(WaitForPage("/hostile/loop/submit.html"));
    ASSERT_TRUE(PumpUntil([&] { return !m_dialog->Parts().session.FillPending(); })) << "the timer stopped";
    // The fill has gone to the page, which does not answer; the window's timer
    // goes on ticking all the same.
    ASSERT_TRUE(WaitForTicks(m_ticks, 20)) << "the window stopped ticking with a busy page";
    EXPECT_FALSE(TryPageScript("1", 1s).has_value()) << "the page was expected to be busy";
    EXPECT_EQ(FinishedFillCount(), fills) << "the busy page's fill cannot have come back";
    // The fill button returns, and the window goes on ticking after it.
    dynamic_cast<Gtk::Button&>(*FindWidgetByName(*m_dialog, "Fill current page")).clicked();
    ASSERT_TRUE(WaitForTicks(m_ticks, 5)) << "the window stopped ticking after the fill button";
    EXPECT_EQ(m_messages.Messages(), std::vector<ShownMessage>{});

    SelectDirectory(demo::kPlainDirectory);
    EXPECT_TRUE(m_dialog->Parts().session.FillPending());
    ASSERT_TRUE(WaitForPage("/plain/general/submit.html", 60s)) << "the next page did not load";
    ASSERT_TRUE(PumpUntil([&] { return FinishedFillCount() > fills && LastFillResult().ok; }, 30s))
        << "the next page was not filled";
    EXPECT_EQ(LastFillResult().filled, 3);
    EXPECT_EQ(TryPageScript("document.getElementById('url').value"), std::optional<std::string>(kProfileUrl));
    EXPECT_FALSE(MarkedSent(demo::kLoopingDirectory));
}

// A 50 MB answer page: the success check reads it whole, once, and finds the
// text at its very end; the program's memory grows by a few copies of the
// page at most.
TEST_F(HostilePageTest, AFiftyMegabyteAnswerIsCheckedInBoundedMemory) {
    StartWindow();
    ChooseDirectoryAndWaitForFill(demo::kHugeAnswerDirectory);
    EXPECT_EQ(LastFillResult().filled, 3);
    PeakMemory peak;
    UserSubmits();
    ASSERT_TRUE(WaitForPage("/hostile/huge/answer", 120s));
    ASSERT_TRUE(RunSuccessCheck());
    EXPECT_TRUE(MarkedSent(demo::kHugeAnswerDirectory));
    const double growth = peak.GrowthMegabytes();
    RecordProperty("peak_growth_mb", std::to_string(growth));
    RecordProperty("peak_mb", std::to_string(PeakMemory::PeakMegabytes()));
    constexpr double kPageMegabytes = demo::kHugeAnswerBytes / double(1 << 20);
    // Most of the copies are the engine's own, in this process: the answer as
    // it arrives and as the main resource keeps it. WebKitGTK 2.50.6 holds one
    // more than the releases before it (six copies, measured with the program
    // unchanged), so the bound leaves room for seven.
    EXPECT_LT(growth, kMemoryAllowance * 7 * kPageMegabytes);
    EXPECT_EQ(m_messages.Messages(), std::vector<ShownMessage>{});
}

} // namespace
} // namespace vantorel::test
