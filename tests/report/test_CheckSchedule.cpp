/*
 * Tests when a sent directory's listing page is due for a check. Judge builds a history for one
 * directory with either a dated Sent record at kSent or only a mark with no date, adds each check
 * as Follow or NotFound, and asks BuildDirectoryStatuses for its state at the given day; the tests
 * pass that status and the last check time to IsListingCheckDue. The last test runs
 * DueListingChecks with a clock the test moves and an on-off switch in the options.
 */
#include "report/CheckSchedule.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vantorel {
namespace {

constexpr std::int64_t kDay = kSecondsPerDay;
// All times are whole days from this base, so the days in the cases are ages of the sending.
constexpr std::int64_t kSent = 5000 * kDay; // the sending, in every case

// Found stands for a check that saw the link and Missed for one that did not.
enum class Finding { Found, Missed };

struct ScheduleCase {
    const char* name;
    double nowDay;                                  // days after the sending
    std::vector<std::pair<double, Finding>> checks; // days after the sending, what each found
    bool due;
    DirectoryState state;
};

// A sent directory's history with its checks, judged as the schedule sees it.
std::pair<DirectoryStatus, std::optional<std::int64_t>> Judge(const ScheduleCase& each, bool dateKnown = true) {
    ProfileHistory history{"Acme"};
    if (dateKnown) {
        history.records.push_back({kSent, "Acme", "Dir", "", AttemptOutcome::Sent, ""});
    } else {
        // Without a dated record the directory is known only as marked, so the schedule has no
        // sending date for it.
        history.markedDirectories.push_back("Dir");
    }
    std::optional<std::int64_t> lastChecked;
    for (const auto& [day, finding] : each.checks) {
        // Fractional days become seconds, truncated toward zero: 6.9 days adds 596160 seconds.
        const auto time = static_cast<std::int64_t>(kSent + day * kDay);
        history.checks.push_back({time, "Acme", "Dir",
                                  finding == Finding::Found ? ListingFinding::Follow : ListingFinding::NotFound,
                                  "http://d/list"});
        // The checks are listed oldest first, so the last one set is the latest.
        lastChecked = time;
    }
    const auto now = static_cast<std::int64_t>(kSent + each.nowDay * kDay);
    // One directory name gives one status, at index 0.
    return {BuildDirectoryStatuses({"Dir"}, history, now)[0], lastChecked};
}

TEST(CheckSchedule, DueAfterAWeekThenAtThirtyAndNinetyDaysThenEveryNinetyWhileLive) {
    using F = Finding;
    using S = DirectoryState;
    // The cases show the schedule: the first check is due at seven days, then at thirty and at
    // ninety, then every ninety days while the link is live. A check at 8 days makes day 20 not
    // due but day 30 due; a check at 40 covers the thirty-day one; a check before the sending is
    // ignored. Misses at 8 and 30 give LikelyRejected by 90, with only that day's check still due;
    // a found link missed twice is Lost and never due.
    const ScheduleCase cases[] = {
        {"six days old, never checked: not due", 6.9, {}, false, S::Pending},
        {"seven days old, never checked: due", 7, {}, true, S::Pending},
        {"checked at eight days: not due at twenty", 20, {{8, F::Missed}}, false, S::Pending},
        {"checked at eight days: due at thirty", 30, {{8, F::Missed}}, true, S::Pending},
        {"checked at thirty: not due at sixty", 60, {{8, F::Missed}, {30, F::Missed}}, false, S::Pending},
        {"first checked at forty: covers thirty", 50, {{40, F::Missed}}, false, S::Pending},
        {"a check before the sending does not count", 10, {{-3, F::Missed}}, true, S::Pending},
        {"likely rejected at ninety days: that day's check is due",
         90,
         {{8, F::Missed}, {30, F::Missed}},
         true,
         S::LikelyRejected},
        {"likely rejected after the ninety-day check: never due again",
         400,
         {{8, F::Missed}, {30, F::Missed}, {91, F::Missed}},
         false,
         S::LikelyRejected},
        {"live at a week: still checked at thirty", 30, {{7, F::Found}}, true, S::Live},
        {"live: checked at ninety", 95, {{7, F::Found}, {30, F::Found}}, true, S::Live},
        {"live: not due 89 days after the ninety-day check",
         90 + 89,
         {{7, F::Found}, {30, F::Found}, {90, F::Found}},
         false,
         S::Live},
        {"live: due 90 days after the ninety-day check",
         90 + 90,
         {{7, F::Found}, {30, F::Found}, {90, F::Found}},
         true,
         S::Live},
        {"live, one miss: checked again in ninety days", 90 + 90, {{7, F::Found}, {90, F::Missed}}, true, S::Live},
        {"lost after two misses: not due", 400, {{7, F::Found}, {90, F::Missed}, {180, F::Missed}}, false, S::Lost},
        {"lost before ninety days: not due at ninety",
         90,
         {{7, F::Found}, {20, F::Missed}, {30, F::Missed}},
         false,
         S::Lost},
    };
    for (const ScheduleCase& each : cases) {
        const auto [status, lastChecked] = Judge(each);
        EXPECT_EQ(status.state, each.state) << each.name;
        const auto now = static_cast<std::int64_t>(kSent + each.nowDay * kDay);
        EXPECT_EQ(IsListingCheckDue(status, lastChecked, now), each.due) << each.name;
    }
}

TEST(CheckSchedule, AMarkFromBeforeTheHistoryIsCheckedOnceThenOnlyWhileLive) {
    using F = Finding;
    // A mark without a date gets one check while never checked; if it finds nothing it is never
    // due again, and a found link is checked again after ninety days (due at 91, not at 80).
    const ScheduleCase cases[] = {
        {"never checked", 0, {}, true, DirectoryState::Pending},
        {"checked, not found", 400, {{1, F::Missed}}, false, DirectoryState::Pending},
        {"live, checked lately", 80, {{1, F::Found}}, false, DirectoryState::Live},
        {"live, checked ninety days ago", 91, {{1, F::Found}}, true, DirectoryState::Live},
        {"lost", 400, {{1, F::Found}, {2, F::Missed}, {3, F::Missed}}, false, DirectoryState::Lost},
    };
    for (const ScheduleCase& each : cases) {
        const auto [status, lastChecked] = Judge(each, false);
        EXPECT_EQ(status.state, each.state) << each.name;
        const auto now = static_cast<std::int64_t>(kSent + each.nowDay * kDay);
        EXPECT_EQ(IsListingCheckDue(status, lastChecked, now), each.due) << each.name;
    }
}

TEST(CheckSchedule, TheClockDecidesAndTheSwitchStopsEverything) {
    std::int64_t now = kSent + 6 * kDay;
    const WallClock clock = [&now] { return now; };
    ProfileHistory history{"Acme", {}, {}, {}};
    history.records.push_back({kSent, "Acme", "Sent", "", AttemptOutcome::Sent, ""});
    history.records.push_back({kSent, "Acme", "Checked", "", AttemptOutcome::Sent, ""});
    // Checked was checked at seven days; this map, not history.checks, gives DueListingChecks the
    // last check times.
    const std::map<std::string, std::int64_t> checked = {{"Checked", kSent + 7 * kDay}};
    // Never has neither a Sent record nor a mark, so it is never due.
    auto statuses = [&] { return BuildDirectoryStatuses({"Never", "Sent", "Checked"}, history, now); };

    const CheckScheduleOptions on;
    EXPECT_TRUE(DueListingChecks(statuses(), checked, on, clock).empty());
    now = kSent + 7 * kDay;
    // At seven days Sent is due; Checked had its check that day and is not.
    EXPECT_EQ(DueListingChecks(statuses(), checked, on, clock), (std::vector<std::string>{"Sent"}));
    now = kSent + 30 * kDay;
    // At thirty days both are due, Checked because its thirty-day check comes next.
    EXPECT_EQ(DueListingChecks(statuses(), checked, on, clock), (std::vector<std::string>{"Sent", "Checked"}));

    CheckScheduleOptions off;
    off.enabled = false;
    // With enabled false nothing is due, whatever the clock says.
    EXPECT_TRUE(DueListingChecks(statuses(), checked, off, clock).empty());
}

} // namespace
} // namespace vantorel
