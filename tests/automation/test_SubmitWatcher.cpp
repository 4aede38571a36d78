/*
 * Tests for SubmitWatcher, which records the clock time when a submission is reported. BeginCheck
 * answers true just once, when the page is complete and more than 3000 ms have passed, and it then
 * clears the submitted state. OnDirectoryChosen clears that state while keeping the recorded time,
 * and IsCheckDue gives the same answer without changing anything. The free functions
 * SubmitDelayPassed and IsSubmitCheckDue do the same sum in unsigned 32-bit arithmetic, so a clock
 * that wraps past zero is still handled correctly.
 */
#include "automation/SubmitWatcher.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>

namespace vantorel {
namespace {

// The main window's timer, reduced to the outcome branch: a tick every 100 ms,
// with the answer page reported complete from a given moment on.
class SubmitWatcherTimeline : public ::testing::Test {
protected:
    static constexpr uint32_t kTickMs = 100;

    // Runs ticks until the watcher begins a check or `limitMs` has passed; the
    // time of that check, relative to the start, or none.
    std::optional<uint32_t> RunTicksUntilCheck(uint32_t pageCompleteAtMs, uint32_t limitMs) {
        // The loop starts at m_elapsed, so a second call carries on the same timeline after a
        // submission or a cancel instead of starting again from zero.
        for (uint32_t t = m_elapsed; t <= limitMs; t += kTickMs) {
            m_clock.Set(m_start + t);
            m_elapsed = t;
            if (m_watcher.BeginCheck(t >= pageCompleteAtMs)) {
                return t;
            }
        }
        return std::nullopt;
    }

    void SubmitAt(uint32_t ms) {
        m_clock.Set(m_start + ms);
        m_elapsed = ms;
        m_watcher.OnEvent();
    }

    // The start is not zero, so the recorded time differs from the 0 that SubmitTime gives before
    // any submission.
    const uint32_t m_start = 1'000'000;
    uint32_t m_elapsed = 0;
    // The clock must be declared before the watcher, because members are built in declaration
    // order and the watcher is constructed from the clock.
    ManualClock m_clock{m_start};
    SubmitWatcher m_watcher{m_clock};
};

TEST_F(SubmitWatcherTimeline, IdleUntilSubmitted) {
    EXPECT_FALSE(m_watcher.IsSubmitted());
    EXPECT_EQ(m_watcher.SubmitTime(), 0u);
    EXPECT_EQ(RunTicksUntilCheck(0, 60'000), std::nullopt);
}

TEST_F(SubmitWatcherTimeline, AnswerAfterOneSecondIsCheckedAtTheFirstTickAfterThreeSeconds) {
    SubmitAt(0);
    EXPECT_TRUE(m_watcher.IsSubmitted());
    EXPECT_EQ(m_watcher.SubmitTime(), m_start);
    // The page is complete at 1000 ms, but at the 3000 ms tick exactly 3000 ms have passed, which
    // is not more than 3000. So the first check comes at 3100 ms.
    EXPECT_EQ(RunTicksUntilCheck(1'000, 60'000), 3'100u);
    EXPECT_FALSE(m_watcher.IsSubmitted());
}

TEST_F(SubmitWatcherTimeline, AnswerAfterTenSecondsIsCheckedWhenItHasLoaded) {
    SubmitAt(0);
    EXPECT_EQ(RunTicksUntilCheck(10'000, 60'000), 10'000u);
}

TEST_F(SubmitWatcherTimeline, APageThatNeverFinishesIsNeverChecked) {
    SubmitAt(0);
    // UINT32_MAX keeps the page incomplete at every tick up to the limit, so the watcher stays
    // submitted and never checks.
    EXPECT_EQ(RunTicksUntilCheck(UINT32_MAX, 600'000), std::nullopt);
    EXPECT_TRUE(m_watcher.IsSubmitted());
}

TEST_F(SubmitWatcherTimeline, SecondSubmissionRestartsTheWait) {
    SubmitAt(0);
    EXPECT_EQ(RunTicksUntilCheck(0, 2'000), std::nullopt);
    SubmitAt(2'000);
    // The wait is measured from the later submission: 2000 + 3100 = 5100 ms.
    EXPECT_EQ(RunTicksUntilCheck(0, 60'000), 5'100u);
}

TEST_F(SubmitWatcherTimeline, ChoosingADirectoryCancelsTheCheck) {
    SubmitAt(0);
    EXPECT_EQ(RunTicksUntilCheck(0, 1'500), std::nullopt);
    m_watcher.OnDirectoryChosen();
    EXPECT_FALSE(m_watcher.IsSubmitted());
    // Choosing a directory cancels the check, so no later tick begins one, yet the submission time
    // stays recorded.
    EXPECT_EQ(m_watcher.SubmitTime(), m_start); // the time is kept
    EXPECT_EQ(RunTicksUntilCheck(0, 60'000), std::nullopt);
}

TEST_F(SubmitWatcherTimeline, TheCheckRunsOnce) {
    SubmitAt(0);
    EXPECT_EQ(RunTicksUntilCheck(0, 60'000), 3'100u);
    EXPECT_FALSE(m_watcher.BeginCheck(true));
    EXPECT_EQ(RunTicksUntilCheck(0, 60'000), std::nullopt);
}

TEST(SubmitWatcher, IsCheckDueChangesNothing) {
    ManualClock clock(0);
    SubmitWatcher watcher(clock);
    watcher.OnEvent();
    clock.Advance(5'000);
    EXPECT_FALSE(watcher.IsCheckDue(false));
    EXPECT_TRUE(watcher.IsCheckDue(true));
    EXPECT_TRUE(watcher.IsCheckDue(true));
    EXPECT_TRUE(watcher.IsSubmitted());
    EXPECT_FALSE(watcher.BeginCheck(false)); // not complete: keeps waiting
    EXPECT_TRUE(watcher.IsSubmitted());
}

struct DelayCase {
    const char* label;
    uint32_t submitTime;
    uint32_t now;
    bool passed;
};

class SubmitDelayTable : public ::testing::TestWithParam<DelayCase> {};

TEST_P(SubmitDelayTable, ThreeThousandMillisecondsInUnsignedArithmetic) {
    const DelayCase& c = GetParam();
    EXPECT_EQ(SubmitDelayPassed(c.submitTime, c.now), c.passed);
    // IsSubmitCheckDue gives true only when both of its flags are true and the delay has passed;
    // either flag false gives false.
    EXPECT_EQ(IsSubmitCheckDue(true, c.submitTime, c.now, true), c.passed);
    EXPECT_FALSE(IsSubmitCheckDue(true, c.submitTime, c.now, false));
    EXPECT_FALSE(IsSubmitCheckDue(false, c.submitTime, c.now, true));

    ManualClock clock(c.submitTime);
    SubmitWatcher watcher(clock);
    watcher.OnEvent();
    clock.Set(c.now);
    EXPECT_EQ(watcher.BeginCheck(true), c.passed);
}

// The times wrap modulo 2^32. From 0xFFFFFFFF to 3000 is 3001 ms, which counts as due. A clock
// reading earlier than the submission wraps to a very large difference, which also counts as due.
INSTANTIATE_TEST_SUITE_P(Values, SubmitDelayTable,
                         ::testing::Values(DelayCase{"Immediately", 5'000, 5'000, false},
                                           DelayCase{"Exactly3000", 5'000, 8'000, false},
                                           DelayCase{"Exactly3001", 5'000, 8'001, true},
                                           DelayCase{"FromZero3001", 0, 3'001, true},
                                           DelayCase{"WrapAroundNotYet", 0xFFFFF000u, 0xFFFFF000u + 3'000u, false},
                                           DelayCase{"WrapAroundDue", 0xFFFFF000u, 0xFFFFF000u + 3'001u, true},
                                           DelayCase{"JustBeforeTheWrap", 0xFFFFFFFFu, 3'000u, true},
                                           DelayCase{"JustBeforeTheWrapNotYet", 0xFFFFFFFFu, 2'999u, false},
                                           DelayCase{"ClockBehindTheSubmission", 8'000, 5'000, true}),
                         [](const auto& info) { return info.param.label; });

} // namespace
} // namespace vantorel
