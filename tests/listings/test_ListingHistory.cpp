/*
 * Checks, against a real history store in a temporary folder, how sent and checked times pick the
 * directories that are due and how a run's results are written back. Target and Result build
 * minimal inputs by directory name alone. DueListingTargets takes the sent times that
 * LastSentTimes derives from attempts, plus the checked times that RecordListingResults stores and
 * ReadListingChecks returns. RecordListingResults also adds live attempt records and findings,
 * which BuildHistoryRows and DaysAfterSent turn into the History window's rows. All times are
 * whole seconds, with kDay as one day.
 */
#include "listings/ListingCheck.h"

#include "history/HistoryReport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

// 86400 seconds; every time in these tests is a count of seconds.
constexpr std::int64_t kDay = 24 * 60 * 60;

// Only the directory name is set; every other field keeps its default.
ListingTarget Target(const std::string& name) {
    ListingTarget target;
    target.directory = name;
    return target;
}

// The address defaults to empty, as for an Unknown result that reached no listing page.
ListingResult Result(const std::string& name, ListingStatus status, const std::string& address = "") {
    ListingResult result;
    result.directory = name;
    result.status = status;
    result.listingAddress = address;
    return result;
}

// With now at day 100 and a span of 7 days: Old (sent 30 days ago, never checked) is due; Fresh (2
// days) is not; ExactlySeven is due, so the bound is inclusive; CheckedLately (checked 3 days ago)
// is not; CheckedLongAgo (checked 8 days ago) is due; NoDate, absent from the sent map, is due.
// The result keeps the input order.
TEST(ListingSchedule, OnlyDirectoriesSentAndUncheckedForTheSpanAreDue) {
    const std::int64_t now = 100 * kDay;
    const std::map<std::string, std::int64_t> sent = {
        {"Old", now - 30 * kDay},       {"Fresh", now - 2 * kDay},      {"ExactlySeven", now - 7 * kDay},
        {"CheckedLately", now - 30 * kDay}, {"CheckedLongAgo", now - 30 * kDay},
    };
    const std::map<std::string, std::int64_t> checked = {
        {"CheckedLately", now - 3 * kDay},
        {"CheckedLongAgo", now - 8 * kDay},
    };
    const std::vector<ListingTarget> targets = {Target("Old"),           Target("Fresh"),
                                                Target("ExactlySeven"),  Target("CheckedLately"),
                                                Target("CheckedLongAgo"), Target("NoDate")};
    std::vector<std::string> due;
    for (const ListingTarget& target : DueListingTargets(targets, sent, checked, now, 7)) {
        due.push_back(target.directory);
    }
    // A sent mark without a date in the history counts as old enough.
    EXPECT_EQ(due, (std::vector<std::string>{"Old", "ExactlySeven", "CheckedLongAgo", "NoDate"}));
    // Zero days: everything.
    EXPECT_EQ(DueListingTargets(targets, sent, checked, now, 0).size(), targets.size());
}

// For Acme only, the latest Sent or MarkedByHand time per directory: A gets 50 rather than 10,
// NotConfirmed at 20 is ignored, and Other's Sent at 40 is not counted.
TEST(ListingSchedule, LastSentTimesComeFromSentAndHandMarks) {
    const std::vector<AttemptRecord> records = {
        {10, "Acme", "A", "", AttemptOutcome::Sent, ""},
        {20, "Acme", "A", "", AttemptOutcome::NotConfirmed, ""},
        {30, "Acme", "B", "", AttemptOutcome::MarkedByHand, ""},
        {40, "Other", "A", "", AttemptOutcome::Sent, ""},
        {50, "Acme", "A", "", AttemptOutcome::Sent, ""},
    };
    EXPECT_EQ(LastSentTimes(records, "Acme"), (std::map<std::string, std::int64_t>{{"A", 50}, {"B", 30}}));
}

TEST(ListingHistory, LiveIsRecordedOncePerSendingAndChecksAreRemembered) {
    test::TempDir dir;
    HistoryStore store;
    std::string error;
    std::filesystem::path aside;
    ASSERT_TRUE(store.Open(dir / "history.sqlite", error, aside)) << error;
    ASSERT_TRUE(store.Add({1 * kDay, "Acme", "A", "http://a/submit", AttemptOutcome::Sent, "http://a/ok"}, error));
    ASSERT_TRUE(store.Add({1 * kDay, "Acme", "B", "http://b/submit", AttemptOutcome::Sent, "http://b/ok"}, error));
    ASSERT_TRUE(store.Add({1 * kDay, "Acme", "C", "http://c/submit", AttemptOutcome::Sent, "http://c/ok"}, error));

    const std::vector<ListingResult> first = {Result("A", ListingStatus::Live, "http://a/list"),
                                              Result("B", ListingStatus::NotFound, "http://b/list"),
                                              Result("C", ListingStatus::Unknown)};
    // First run at day 4: A live, B not found, and C could not be checked.
    ASSERT_TRUE(RecordListingResults(store, "Acme", first, 4 * kDay, error)) << error;
    // A second check that finds it again adds no second live record.
    ASSERT_TRUE(RecordListingResults(store, "Acme", {Result("A", ListingStatus::Live, "http://a/list")}, 9 * kDay,
                                     error))
        << error;

    std::map<std::string, std::int64_t> checked;
    ASSERT_TRUE(store.ReadListingChecks("Acme", checked, error)) << error;
    // The directory that could not be checked stays unchecked, so it stays due.
    EXPECT_EQ(checked, (std::map<std::string, std::int64_t>{{"A", 9 * kDay}, {"B", 4 * kDay}}));
    // The same map is passed in again; it comes back empty, so the call replaces its contents
    // rather than adding to them.
    ASSERT_TRUE(store.ReadListingChecks("Other", checked, error)) << error;
    EXPECT_TRUE(checked.empty());

    std::vector<AttemptRecord> records;
    ASSERT_TRUE(store.ReadAll(records, error)) << error;
    // Three Sent records plus one live record for A at day 4, whose address is the listing page
    // and whose last field is empty.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3], (AttemptRecord{4 * kDay, "Acme", "A", "http://a/list", AttemptOutcome::Live, ""}));

    // Every finding is kept, found or not; what could not be checked is not.
    std::vector<ListingCheckRecord> findings;
    ASSERT_TRUE(store.ReadListingCheckRecords(findings, error)) << error;
    // A live result with no links at all is kept as Nofollow; A's second check at day 9 adds a
    // finding, though no second live record, and C is absent.
    EXPECT_EQ(findings, (std::vector<ListingCheckRecord>{
                            {4 * kDay, "Acme", "A", ListingFinding::Nofollow, "http://a/list"},
                            {4 * kDay, "Acme", "B", ListingFinding::NotFound, "http://b/list"},
                            {9 * kDay, "Acme", "A", ListingFinding::Nofollow, "http://a/list"},
                        }));

    // The window's row: sent, then live with how long it took.
    CProfileList profiles;
    const std::vector<HistoryRow> rows = BuildHistoryRows(records, profiles);
    ASSERT_EQ(rows.size(), 4u);
    // Live at day 4, sent at day 1: 3 days after sent. Sent rows carry no details.
    EXPECT_EQ(rows[3], (HistoryRow{4 * kDay, "Acme", "A", "live", "http://a/list", "3 days after sent"}));
    EXPECT_EQ(rows[0].details, "");

    // Sent again: the next live finding is recorded again.
    ASSERT_TRUE(store.Add({20 * kDay, "Acme", "A", "http://a/submit", AttemptOutcome::Sent, "http://a/ok"}, error));
    ASSERT_TRUE(RecordListingResults(store, "Acme", {Result("A", ListingStatus::Live, "http://a/list")},
                                     20 * kDay + 60, error))
        << error;
    ASSERT_TRUE(store.ReadAll(records, error)) << error;
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[5].outcome, AttemptOutcome::Live);
    EXPECT_EQ(BuildHistoryRows(records, profiles).back().details, "the same day as sent");
}

// The checked time and the live record of a run are kept together or not at
// all: a checked time without its finding would keep the directory from
// being looked at again for days.
TEST(ListingHistory, ARunWhoseLiveRecordCannotBeWrittenKeepsNoCheckedTime) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "history.sqlite";
    HistoryStore store;
    std::string error;
    std::filesystem::path aside;
    ASSERT_TRUE(store.Open(file, error, aside)) << error;
    ASSERT_TRUE(store.Add({1 * kDay, "Acme", "A", "http://a/submit", AttemptOutcome::Sent, "http://a/ok"}, error));
    {
        // Another program's rule that refuses every new record: the second
        // step of the run fails after the first one was written.
        sqlite3* other = nullptr;
        // A second connection to the same file adds a trigger that aborts every insert into
        // attempts, while the store's own connection stays open.
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other,
                               "CREATE TRIGGER refuse BEFORE INSERT ON attempts"
                               " BEGIN SELECT RAISE(ABORT, 'the disk is full'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    // B, not found, comes first, so its checked time is written before A's live record fails; the
    // empty checked map shows that B's write was undone too.
    const std::vector<ListingResult> results = {Result("B", ListingStatus::NotFound, "http://b/list"),
                                                Result("A", ListingStatus::Live, "http://a/list")};
    EXPECT_FALSE(RecordListingResults(store, "Acme", results, 4 * kDay, error));
    EXPECT_NE(error.find("could not be written"), std::string::npos) << error;

    std::map<std::string, std::int64_t> checked;
    ASSERT_TRUE(store.ReadListingChecks("Acme", checked, error)) << error;
    EXPECT_TRUE(checked.empty()) << "the run was kept in part";
    // The store is usable afterwards: no transaction was left open.
    std::vector<AttemptRecord> records;
    ASSERT_TRUE(store.ReadAll(records, error)) << error;
    EXPECT_EQ(records.size(), 1u);
    // The trigger only refuses inserts into attempts, and a lone checked time is expected to be
    // written despite it.
    EXPECT_TRUE(store.SetListingChecked("Acme", "A", 5 * kDay, error)) << error;
}

// Unknown is kept as NotFound; one follow link among others gives Follow; "nofollow ugc" and
// "sponsored" give Nofollow; a page-level nofollow lowers a follow link to Nofollow; a noindex
// page gives Noindex.
TEST(ListingHistory, AFindingIsKeptWithTheStrongestKindOfItsLinks) {
    struct Case {
        const char* name;
        ListingStatus status;
        std::vector<const char*> rels;
        bool noindex;
        bool nofollow;
        ListingFinding expected;
    };
    const Case cases[] = {
        {"not found", ListingStatus::NotFound, {}, false, false, ListingFinding::NotFound},
        {"could not check", ListingStatus::Unknown, {}, false, false, ListingFinding::NotFound},
        {"one followed link", ListingStatus::Live, {"nofollow", "follow"}, false, false, ListingFinding::Follow},
        {"only nofollow links", ListingStatus::Live, {"nofollow ugc", "sponsored"}, false, false,
         ListingFinding::Nofollow},
        {"a followed link on a nofollow page", ListingStatus::Live, {"follow"}, false, true, ListingFinding::Nofollow},
        {"a noindex page", ListingStatus::Live, {"follow"}, true, false, ListingFinding::Noindex},
    };
    for (const Case& each : cases) {
        ListingResult result = Result("D", each.status);
        for (const char* rel : each.rels) {
            // Every link has the same address and kind, so only its rel decides the case.
            result.links.push_back(SiteLink{"http://site/", SiteLinkKind::Direct, rel});
        }
        result.noindex = each.noindex;
        result.nofollow = each.nofollow;
        EXPECT_EQ(ListingFindingOf(result), each.expected) << each.name;
    }
}

// Whole days are counted down: kDay minus one second is still the same day, exactly kDay is "1
// day" in the singular, and 45 days plus 5 seconds is 45 days.
TEST(ListingHistory, DaysAfterSentWording) {
    EXPECT_EQ(DaysAfterSent(0, kDay - 1), "the same day as sent");
    EXPECT_EQ(DaysAfterSent(0, kDay), "1 day after sent");
    EXPECT_EQ(DaysAfterSent(0, 45 * kDay + 5), "45 days after sent");
    EXPECT_EQ(DaysAfterSent(10 * kDay, 0), "the same day as sent"); // a clock set back
}

} // namespace
} // namespace vantorel
