/*
 * Tests how the status tables are built from attempt records, listing checks and the sent marks in
 * a CProfileList. One profile gets a status per directory; the yield per directory is taken over
 * every profile. Records are placed a number of days before the fixed kNow by the Sent and Found
 * helpers. Also tested: the text DescribeStatus gives, the CSV export, reading through a
 * HistoryStore that is closed or open, and OrderByAcceptanceRate.
 */
#include "report/StatusTables.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

constexpr std::int64_t kDay = kSecondsPerDay;
// Day 1000 after the epoch, so the dates in the CSV are fixed: in UTC, three days earlier, day
// 997, is 1972-09-24.
constexpr std::int64_t kNow = 1000 * kDay;

// The send time is daysAgo days before kNow; the attempt has an empty address and outcome Sent.
AttemptRecord Sent(const std::string& profile, const std::string& directory, std::int64_t daysAgo) {
    return AttemptRecord{kNow - daysAgo * kDay, profile, directory, "", AttemptOutcome::Sent, ""};
}

// The listing page address is built from the directory name, so the CSV test can show quoting
// inside a URL.
ListingCheckRecord Found(const std::string& profile, const std::string& directory, std::int64_t daysAgo,
                         ListingFinding finding = ListingFinding::Follow) {
    return ListingCheckRecord{kNow - daysAgo * kDay, profile, directory, finding, "http://" + directory + "/list"};
}

// Each profile is added to the list before its sent marks are made.
CProfileList Profiles(const std::vector<std::pair<std::string, std::vector<std::string>>>& marks) {
    CProfileList profiles;
    for (const auto& [name, directories] : marks) {
        CProfile profile;
        profile.m_strName = name;
        profiles.AddProfile(profile);
        for (const std::string& directory : directories) {
            profiles.MarkSent(name, directory);
        }
    }
    return profiles;
}

// Two profiles' histories: the Status window's table is one profile's, its
// Yield tab every profile's.
TEST(StatusTables, TheProfilesStatusesAndTheYieldOfEveryProfile) {
    const std::vector<std::string> directories = {"A", "B", "C"};
    const std::vector<AttemptRecord> records = {Sent("acme", "A", 40), Sent("bravo", "A", 50), Sent("acme", "B", 3),
                                                Sent("bravo", "B", 120)};
    const std::vector<ListingCheckRecord> checks = {Found("acme", "A", 30), Found("bravo", "A", 10)};
    const CProfileList profiles = Profiles({{"acme", {"A", "B"}}, {"bravo", {"A", "B", "Old"}}});

    // For acme: A was sent 40 days ago and found 30 days ago, so it is live; B was sent 3 days ago
    // and is still pending; C was never sent.
    const StatusTables acme = BuildStatusTables(directories, records, checks, profiles, "acme", kNow);
    std::vector<std::string> described;
    for (const DirectoryStatus& status : acme.statuses) {
        described.push_back(status.directory + ": " + DescribeStatus(status));
    }
    EXPECT_EQ(described, (std::vector<std::string>{"A: live, follow", "B: pending, 3 days", "C: not sent"}));

    // A: both live (10 and 40 days to live); B: one pending, one likely
    // rejected; Old: a mark from before the history, pending.
    ASSERT_EQ(acme.yield.size(), 3u);
    EXPECT_EQ(acme.yield[0].directory, "A");
    // A's yield counts both profiles. acme went live 10 days after sending and bravo 40 days after
    // (sent 50 days ago, found 10 days ago), so the median is (10 + 40) / 2 = 25.
    EXPECT_EQ(acme.yield[0].submissions, 2);
    EXPECT_EQ(acme.yield[0].live, 2);
    EXPECT_EQ(FormatShare(acme.yield[0].acceptanceRate), "100%");
    EXPECT_EQ(acme.yield[0].medianDaysToLive, 25.0);
    EXPECT_EQ(acme.yield[1].directory, "B");
    // For B, acme's pending send is undecided and bravo's, 120 days without a finding, is a
    // rejection, so the rate is 0 of 1.
    EXPECT_EQ(FormatShare(acme.yield[1].acceptanceRate), "0%");
    EXPECT_EQ(acme.yield[2].directory, "Old");
    // Old is only bravo's sent mark, still pending, so no rate can be given and it formats as
    // empty.
    EXPECT_EQ(FormatShare(acme.yield[2].acceptanceRate), "");

    // Another profile's table from the same history; one nobody knows has nothing sent.
    const StatusTables bravo = BuildStatusTables(directories, records, checks, profiles, "bravo", kNow);
    EXPECT_EQ(DescribeStatus(bravo.statuses[1]), "likely rejected");
    const StatusTables nobody = BuildStatusTables(directories, records, checks, profiles, "nobody", kNow);
    ASSERT_EQ(nobody.statuses.size(), 3u);
    for (const DirectoryStatus& status : nobody.statuses) {
        EXPECT_EQ(status.state, DirectoryState::NotSent) << status.directory;
    }
    // The yield covers every profile, so even a profile that nobody knows sees all three rows.
    EXPECT_EQ(nobody.yield.size(), 3u);
}

// A history that is not open leaves the marks to decide; one that is read
// gives the same tables as the records themselves.
TEST(StatusTables, ReadFromTheStoreOrFromTheMarksAlone) {
    const CProfileList profiles = Profiles({{"acme", {"A"}}});
    HistoryStore closed;
    StatusTables tables;
    std::string error;
    // A closed store is not an error; only the marks are used, so A counts as sent on an unknown
    // date.
    EXPECT_TRUE(ReadStatusTables(closed, {"A", "B"}, profiles, "acme", kNow, tables, error)) << error;
    EXPECT_EQ(DescribeStatus(tables.statuses[0]), "pending, sent on an unknown date");

    test::TempDir folder;
    HistoryStore store;
    std::filesystem::path aside;
    ASSERT_TRUE(store.Open(folder / "history.sqlite", error, aside)) << error;
    ASSERT_TRUE(store.Add(Sent("acme", "A", 100), error)) << error;
    // Found 5 days after sending, with a nofollow finding.
    ASSERT_TRUE(store.AddListingCheck(Found("acme", "A", 95, ListingFinding::Nofollow), error)) << error;
    ASSERT_TRUE(ReadStatusTables(store, {"A", "B"}, profiles, "acme", kNow, tables, error)) << error;
    EXPECT_EQ(DescribeStatus(tables.statuses[0]), "live, nofollow");
    EXPECT_EQ(DescribeStatus(tables.statuses[1]), "not sent");
}

TEST(StatusTables, TheCsvOfTheStatuses) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The first name starts with =, and the CSV writes it with a leading apostrophe. The second
    // holds a comma and quotes, so the field is put in quotes with each inner quote doubled.
    const std::vector<AttemptRecord> records = {Sent("acme", "=cmd|' /C calc'!A0", 3),
                                                Sent("acme", "Live, \"Dir\"", 40)};
    const std::vector<ListingCheckRecord> checks = {Found("acme", "Live, \"Dir\"", 30, ListingFinding::Nofollow)};
    const StatusTables tables =
        BuildStatusTables({"Never"}, records, checks, Profiles({{"acme", {"Old"}}}), "acme", kNow);
    // Rows end in CRLF. Sent 40 days ago is day 960, which is 1972-08-18; live 30 days ago is day
    // 970, which is 1972-08-28.
    EXPECT_EQ(FormatStatusCsv(tables.statuses),
              "directory,status,details,sent,live since,listing page\r\n"
              "Never,not sent,,,,\r\n"
              "'=cmd|' /C calc'!A0,pending,3 days,1972-09-24,,\r\n"
              "\"Live, \"\"Dir\"\"\",live,nofollow,1972-08-18,1972-08-28,\"http://Live, \"\"Dir\"\"/list\"\r\n"
              "Old,pending,sent on an unknown date,unknown,,\r\n");
}

TEST(StatusTables, NextUnsentsOrderByAcceptanceRate) {
    auto yield = [](const std::string& directory, std::optional<double> rate) {
        DirectoryYield one{directory};
        one.acceptanceRate = rate;
        return one;
    };
    const std::vector<std::string> list = {"Zero", "Unknown", "Half", "Never", "Full", "AlsoHalf"};
    const std::vector<DirectoryYield> yields = {yield("Zero", 0.0), yield("Unknown", std::nullopt), yield("Half", 0.5),
                                                yield("Full", 1.0), yield("AlsoHalf", 0.5)};
    // Best first, equal rates in the list's order; undecided and never tried
    // before the rejected ones.
    EXPECT_EQ(OrderByAcceptanceRate(list, yields), (std::vector<std::size_t>{4, 2, 5, 1, 3, 0}));
    // With no yields at all, every directory is untried and the list keeps its own order.
    EXPECT_EQ(OrderByAcceptanceRate(list, {}), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(OrderByAcceptanceRate({}, yields).empty());
}

} // namespace
} // namespace vantorel
