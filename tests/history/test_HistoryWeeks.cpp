/*
 * Tests the weekly chart of the history: HistoryWeeks turns report rows into one ReportWeek per
 * Monday-started week, counting sent rows and first live findings; CountWeeks does the same from
 * bare timestamps with a cap on the number of weeks; DescribeWeeks puts the weeks into sentences.
 */
#include "history/HistoryWeeks.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <ostream>
#include <string>
#include <vector>

namespace vantorel {

// Lets googletest print a ReportWeek in failures; it sits in vantorel, not the anonymous
// namespace, so argument-dependent lookup finds it.
void PrintTo(const ReportWeek& week, std::ostream* out) {
    *out << "{" << week.monday << ", " << week.sent << " sent, " << week.newLive << " new live}";
}

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMonday = 1767571200; // 2026-01-05 00:00 UTC, a Monday

// Local time is UTC for these tests.
class HistoryWeeksTest : public ::testing::Test {
protected:
    // Weeks start on local Mondays, so an unfixed zone would move the boundaries and the printed
    // dates.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// The outcome is the report's outcome text, such as sent or marked by hand.
HistoryRow Row(std::int64_t time, const char* profile, const char* directory, const char* outcome) {
    return HistoryRow{time, profile, directory, outcome, ""};
}

TEST_F(HistoryWeeksTest, CountsSubmissionsAndFirstLiveListingsByWeek) {
    struct Case {
        const char* name;
        std::vector<HistoryRow> rows;
        std::int64_t now;
        std::vector<ReportWeek> weeks;
    };
    // Sent and marked by hand rows count as sent; only the earliest live row of a profile and
    // directory counts as new live. Rows that count nowhere, such as the live rows at days 8 and
    // 9, do not stretch the weeks, while a counted row after now does.
    const Case cases[] = {
        {"an empty history has no weeks", {}, kMonday, {}},
        {"rows that count nowhere have no weeks",
         {{std::nullopt, "acme", "A", kSentDateUnknown, ""},
          Row(kMonday, "acme", "A", "not confirmed"),
          Row(kMonday, "acme", "A", "abandoned"),
          Row(kMonday, "acme", "A", "unmarked by hand")},
         kMonday,
         {}},
        {"one week, Monday to Sunday night",
         {Row(kMonday, "acme", "A", "sent"), Row(kMonday + 7 * kDay - 1, "acme", "B", "marked by hand"),
          Row(kMonday + 3 * kDay, "acme", "A", "live")},
         kMonday + 6 * kDay,
         {{"2026-01-05", 2, 1}}},
        {"weeks without anything are zero weeks, up to the week of now",
         {Row(kMonday, "acme", "A", "sent"), Row(kMonday + 21 * kDay, "acme", "A", "live")},
         kMonday + 35 * kDay,
         {{"2026-01-05", 1, 0},
          {"2026-01-12", 0, 0},
          {"2026-01-19", 0, 0},
          {"2026-01-26", 0, 1},
          {"2026-02-02", 0, 0},
          {"2026-02-09", 0, 0}}},
        {"only the first live row of a profile and directory is new, in any order",
         {Row(kMonday + 8 * kDay, "acme", "A", "live"), Row(kMonday + 1 * kDay, "acme", "A", "live"),
          Row(kMonday + 9 * kDay, "acme", "A", "live")},
         kMonday,
         {{"2026-01-05", 0, 1}}},
        {"several profiles: each one's first live finding counts",
         {Row(kMonday, "acme", "A", "sent"), Row(kMonday, "bravo", "A", "sent"),
          Row(kMonday + 2 * kDay, "acme", "A", "live"), Row(kMonday + 8 * kDay, "bravo", "A", "live"),
          Row(kMonday + 9 * kDay, "acme", "A", "live")},
         kMonday + 8 * kDay,
         {{"2026-01-05", 2, 1}, {"2026-01-12", 0, 1}}},
        {"a record later than now extends the weeks to its own",
         {Row(kMonday + 7 * kDay, "acme", "A", "sent")},
         kMonday,
         {{"2026-01-12", 1, 0}}},
    };
    // With now 35 days after kMonday the weeks run from 2026-01-05 to 2026-02-09, six in all;
    // kMonday + 7 * kDay - 1, Sunday 23:59:59, still falls in the first week.
    for (const Case& each : cases) {
        EXPECT_EQ(HistoryWeeks(each.rows, each.now), each.weeks) << each.name;
    }
}

// The window's filters reach the chart as the indices of the rows shown.
TEST_F(HistoryWeeksTest, CountsOnlyTheRowsGivenByIndex) {
    // Only the rows at the listed indices count, in any order; {2, 1} gives Bravo's sent week and
    // its live week.
    const std::vector<HistoryRow> rows = {Row(kMonday, "acme", "A", "sent"), Row(kMonday, "bravo", "B", "sent"),
                                          Row(kMonday + 8 * kDay, "bravo", "B", "live")};
    EXPECT_EQ(HistoryWeeks(rows, std::vector<std::size_t>{0}, kMonday),
              (std::vector<ReportWeek>{{"2026-01-05", 1, 0}}));
    EXPECT_EQ(HistoryWeeks(rows, std::vector<std::size_t>{2, 1}, kMonday),
              (std::vector<ReportWeek>{{"2026-01-05", 1, 0}, {"2026-01-12", 0, 1}}));
    EXPECT_EQ(HistoryWeeks(rows, std::vector<std::size_t>{}, kMonday), std::vector<ReportWeek>{});
}

TEST_F(HistoryWeeksTest, KeepsTheLatestWeeksWhenThereAreTooMany) {
    const std::vector<std::int64_t> sent = {kMonday, kMonday + 14 * kDay};
    // The counted times span four weeks, 2026-01-05 to 2026-01-26; a limit of 2 keeps the latest
    // two, dropping the sent time at kMonday.
    EXPECT_EQ(CountWeeks(sent, {kMonday + 21 * kDay}, kMonday, 2),
              (std::vector<ReportWeek>{{"2026-01-19", 1, 0}, {"2026-01-26", 0, 1}}));
    EXPECT_EQ(CountWeeks(sent, {}, kMonday, 0), std::vector<ReportWeek>{});
}

TEST_F(HistoryWeeksTest, DescribesTheWeeksInWords) {
    EXPECT_EQ(DescribeWeeks({}), "No submissions and no live listings yet.");
    EXPECT_EQ(DescribeWeeks({{"2026-01-05", 2, 1}}),
              "1 week, from the week of 2026-01-05 to the week of 2026-01-05: 2 sent and 1 new live in all. "
              "Week of 2026-01-05: 2 sent, 1 new live.");
    // Weeks with nothing sent and nothing live are left out of the list and summed up by the
    // closing sentence.
    EXPECT_EQ(DescribeWeeks({{"2026-01-05", 1, 0}, {"2026-01-12", 0, 0}, {"2026-01-19", 0, 3}}),
              "3 weeks, from the week of 2026-01-05 to the week of 2026-01-19: 1 sent and 3 new live in all. "
              "Week of 2026-01-05: 1 sent, 0 new live. Week of 2026-01-19: 0 sent, 3 new live. "
              "The other weeks had none.");
}

} // namespace
} // namespace vantorel
