/*
 * Checks how one profile's attempt records, listing checks and hand marks become a per-directory
 * state through BuildDirectoryStatuses, read back through DescribeStatus and DirectoryStateName.
 * It then checks how those statuses feed CountStatuses, SplitHistoryByProfile and
 * BuildDirectoryYield. Times are whole days counted back from kNow, so each case reads as a short
 * timeline. The case table sets the state rules: what counts as a sending, when a mark stands, the
 * 90-day rejection limit, when misses mean lost, and how a new sending resets earlier findings.
 * HistoryOf builds multi-profile histories from short Submission rows for the yield figures.
 */
#include "report/DirectoryStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

constexpr std::int64_t kDay = kSecondsPerDay;
// A thousand days in, so offsets back to 400 days still give positive timestamps.
constexpr std::int64_t kNow = 1000 * kDay;

// Builds a record for Dir, the given number of days before kNow; the address defaults to empty.
AttemptRecord Record(std::int64_t day, AttemptOutcome outcome, const std::string& address = "") {
    return AttemptRecord{kNow - day * kDay, "Acme", "Dir", address, outcome, ""};
}

// Builds a check for Dir, the given number of days before kNow, with a default listing address.
ListingCheckRecord Check(std::int64_t day, ListingFinding finding, const std::string& address = "http://d/list") {
    return ListingCheckRecord{kNow - day * kDay, "Acme", "Dir", finding, address};
}

struct StatusCase {
    const char* name;
    std::vector<AttemptRecord> records; // days before now
    std::vector<ListingCheckRecord> checks;
    bool marked;          // the state file's mark
    const char* expected; // DescribeStatus
};

TEST(DirectoryStatus, FollowsTheHistoryOfOneDirectory) {
    using O = AttemptOutcome;
    using F = ListingFinding;
    // Each case is one timeline for Dir. NotConfirmed and Abandoned never count as sending;
    // MarkedByHand does; a later UnmarkedByHand undoes both a sending and a mark. A sending 90 or
    // more days old with no live finding is likely rejected, while one 89 days old is still
    // pending. Two NotFound checks in a row after the latest live finding make it lost, but misses
    // before it first went live do not count. A newer sending discards the findings before it.
    const StatusCase cases[] = {
        {"nothing", {}, {}, false, "not sent"},
        {"tried, not confirmed", {Record(3, O::NotConfirmed), Record(2, O::Abandoned)}, {}, false, "not sent"},
        {"sent twelve days ago", {Record(12, O::Sent)}, {}, false, "pending, 12 days"},
        {"sent today", {Record(0, O::Sent)}, {}, false, "pending, 0 days"},
        {"marked by hand a day ago", {Record(1, O::MarkedByHand)}, {}, false, "pending, 1 day"},
        {"a mark older than the history", {}, {}, true, "pending, sent on an unknown date"},
        {"a mark that a record explains", {Record(5, O::Sent)}, {}, true, "pending, 5 days"},
        {"unmarked by hand", {Record(20, O::Sent), Record(10, O::UnmarkedByHand)}, {}, false, "not sent"},
        {"a mark, then unmarked", {Record(10, O::UnmarkedByHand)}, {}, true, "not sent"},
        {"not found yet",
         {Record(40, O::Sent)},
         {Check(33, F::NotFound), Check(10, F::NotFound)},
         false,
         "pending, 40 days"},
        {"89 days, never live", {Record(89, O::Sent)}, {Check(80, F::NotFound)}, false, "pending, 89 days"},
        {"90 days, never live", {Record(90, O::Sent)}, {Check(80, F::NotFound)}, false, "likely rejected"},
        {"90 days, never checked", {Record(200, O::Sent)}, {}, false, "likely rejected"},
        {"live by an older history's record",
         {Record(30, O::Sent), Record(20, O::Live, "http://d/x")},
         {},
         false,
         "live"},
        {"live, follow", {Record(30, O::Sent)}, {Check(20, F::Follow)}, false, "live, follow"},
        {"live, nofollow", {Record(30, O::Sent)}, {Check(20, F::Nofollow)}, false, "live, nofollow"},
        {"live, noindex", {Record(30, O::Sent)}, {Check(20, F::Noindex)}, false, "live, noindex"},
        {"the latest finding's kind",
         {Record(30, O::Sent)},
         {Check(20, F::Follow), Check(10, F::Nofollow)},
         false,
         "live, nofollow"},
        {"live long after 90 days",
         {Record(400, O::Sent)},
         {Check(200, F::Follow), Check(100, F::Follow)},
         false,
         "live, follow"},
        {"one miss is not lost",
         {Record(30, O::Sent)},
         {Check(20, F::Follow), Check(10, F::NotFound)},
         false,
         "live, follow"},
        {"two misses in a row: lost",
         {Record(200, O::Sent)},
         {Check(190, F::Follow), Check(100, F::NotFound), Check(10, F::NotFound)},
         false,
         "lost"},
        {"found between the misses",
         {Record(200, O::Sent)},
         {Check(190, F::Follow), Check(100, F::NotFound), Check(50, F::Follow), Check(10, F::NotFound)},
         false,
         "live, follow"},
        {"misses before it went live do not count",
         {Record(60, O::Sent)},
         {Check(50, F::NotFound), Check(40, F::NotFound), Check(10, F::Follow)},
         false,
         "live, follow"},
        {"lost after an older history's live record",
         {Record(300, O::Sent), Record(290, O::Live)},
         {Check(100, F::NotFound), Check(10, F::NotFound)},
         false,
         "lost"},
        {"a mark older than the history, found then lost",
         {},
         {Check(300, F::Follow), Check(100, F::NotFound), Check(10, F::NotFound)},
         true,
         "lost"},
        {"sent again: the earlier sending's findings are over",
         {Record(300, O::Sent), Record(5, O::Sent)},
         {Check(290, F::Follow), Check(100, F::NotFound), Check(50, F::NotFound)},
         false,
         "pending, 5 days"},
        {"sent again after it was live",
         {Record(300, O::Sent), Record(290, O::Live), Record(100, O::Sent)},
         {Check(90, F::Nofollow)},
         false,
         "live, nofollow"},
        {"live but unmarked since",
         {Record(300, O::Sent), Record(10, O::UnmarkedByHand)},
         {Check(290, F::Follow)},
         false,
         "not sent"},
        {"findings without a sending", {}, {Check(10, F::Follow)}, false, "not sent"},
    };
    for (const StatusCase& each : cases) {
        // The aggregate's fields are the profile, records, checks and marks, in that order; marks
        // go in through the same list the state file fills.
        ProfileHistory history{"Acme", each.records, each.checks, {}};
        if (each.marked) {
            history.markedDirectories.push_back("Dir");
        }
        // Only Dir is named, and every record and check is for Dir, so exactly one status comes
        // back.
        const std::vector<DirectoryStatus> statuses = BuildDirectoryStatuses({"Dir"}, history, kNow);
        ASSERT_EQ(statuses.size(), 1u) << each.name;
        EXPECT_EQ(DescribeStatus(statuses[0]), each.expected) << each.name;
    }
}

TEST(DirectoryStatus, KeepsTheDatesAndTheListingPage) {
    using F = ListingFinding;
    // NotFound, Follow, Nofollow, NotFound, in time order: the first miss comes before the
    // directory went live and is ignored, and the last is a single miss, not enough for lost.
    const ProfileHistory history{"Acme",
                                 {Record(60, AttemptOutcome::Sent)},
                                 {Check(50, F::NotFound, "http://d/search"), Check(40, F::Follow, "http://d/a"),
                                  Check(20, F::Nofollow, "http://d/b"), Check(10, F::NotFound, "http://d/c")},
                                 {}};
    const DirectoryStatus status = BuildDirectoryStatuses({"Dir"}, history, kNow)[0];
    EXPECT_EQ(status.state, DirectoryState::Live);
    EXPECT_EQ(status.sent, kNow - 60 * kDay);
    // firstLive is the earliest positive check, forty days back; lastLive is the latest, twenty
    // days back.
    EXPECT_EQ(status.firstLive, kNow - 40 * kDay);
    EXPECT_EQ(status.lastLive, kNow - 20 * kDay);
    EXPECT_EQ(status.kind, F::Nofollow);
    // Kind and listing address come from the latest positive check, not from the later miss, which
    // carries a different address.
    EXPECT_EQ(status.listingAddress, "http://d/b");
    EXPECT_EQ(status.misses, 1);
    // ageDays holds no value here, for a live directory.
    EXPECT_FALSE(status.ageDays);
}

TEST(DirectoryStatus, NamedDirectoriesFirstThenThoseOnlyTheHistoryKnows) {
    ProfileHistory history{"Acme", {}, {}, {"Marked"}};
    history.records.push_back({kNow - kDay, "Acme", "Gone", "", AttemptOutcome::Sent, ""});
    history.records.push_back({kNow - kDay, "Acme", "B", "", AttemptOutcome::Sent, ""});
    std::vector<std::string> order;
    // A is named twice but listed once. B is both named and in the history and keeps its named
    // place. Gone, known only from the history, follows, and the mark Marked comes last.
    for (const DirectoryStatus& status : BuildDirectoryStatuses({"A", "B", "A"}, history, kNow)) {
        order.push_back(status.directory + "=" + DirectoryStateName(status.state));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A=not sent", "B=pending", "Gone=pending", "Marked=pending"}));
}

TEST(DirectoryStatus, CountsForTheFigures) {
    // Nine statuses, one per pair below, with only state and kind set.
    std::vector<DirectoryStatus> statuses(9);
    const std::pair<DirectoryState, ListingFinding> states[] = {
        {DirectoryState::NotSent, ListingFinding::NotFound},        {DirectoryState::Pending, ListingFinding::NotFound},
        {DirectoryState::Pending, ListingFinding::NotFound},        {DirectoryState::Live, ListingFinding::Follow},
        {DirectoryState::Live, ListingFinding::Nofollow},           {DirectoryState::Live, ListingFinding::Noindex},
        {DirectoryState::Live, ListingFinding::NotFound},           {DirectoryState::Lost, ListingFinding::Follow},
        {DirectoryState::LikelyRejected, ListingFinding::NotFound},
    };
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        statuses[i].state = states[i].first;
        statuses[i].kind = states[i].second;
    }
    // sent counts every state but NotSent, eight here. The follow, nofollow and noindex counts
    // take only Live statuses, so Lost's Follow kind adds nothing, and a Live status with the
    // NotFound kind counts as live of unknown kind.
    const StatusCounts counts = CountStatuses(statuses);
    EXPECT_EQ(counts.sent, 8);
    EXPECT_EQ(counts.pending, 2);
    EXPECT_EQ(counts.live, 4);
    EXPECT_EQ(counts.follow, 1);
    EXPECT_EQ(counts.nofollow, 1);
    EXPECT_EQ(counts.noindex, 1);
    EXPECT_EQ(counts.liveUnknownKind, 1);
    EXPECT_EQ(counts.lost, 1);
    EXPECT_EQ(counts.likelyRejected, 1);
}

TEST(DirectoryStatus, SplitsTheHistoryByProfile) {
    CProfileList profiles;
    CProfile acme;
    acme.m_strName = "Acme";
    // Acme carries a mark for Old; Bravo has none.
    acme.m_sentDirectories = {"Old"};
    CProfile bravo;
    bravo.m_strName = "Bravo";
    profiles.AddProfile(acme);
    profiles.AddProfile(bravo);
    // Records from Gone, a profile missing from the list, and from Acme and Bravo.
    const std::vector<AttemptRecord> records = {{1, "Gone", "X", "", AttemptOutcome::Sent, ""},
                                                {2, "Acme", "A", "", AttemptOutcome::Sent, ""},
                                                {3, "Bravo", "A", "", AttemptOutcome::Sent, ""}};
    const std::vector<ListingCheckRecord> checks = {{4, "Acme", "A", ListingFinding::Follow, "http://a/"}};
    // Listed profiles come first in list order, then profiles named only by the records; each gets
    // just its own records, checks and marks.
    const std::vector<ProfileHistory> split = SplitHistoryByProfile(records, checks, profiles);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].profile, "Acme");
    EXPECT_EQ(split[0].markedDirectories, (std::vector<std::string>{"Old"}));
    EXPECT_EQ(split[0].records, (std::vector<AttemptRecord>{records[1]}));
    EXPECT_EQ(split[0].checks, checks);
    EXPECT_EQ(split[1].profile, "Bravo");
    EXPECT_EQ(split[1].records, (std::vector<AttemptRecord>{records[2]}));
    EXPECT_TRUE(split[1].checks.empty());
    // Gone comes last even though its record is the earliest.
    EXPECT_EQ(split[2].profile, "Gone");
}

// One profile's sending to one directory, described by what became of it.
struct Submission {
    const char* directory;
    std::int64_t sentDay; // days before now; -1: a mark from before the history
    std::int64_t liveDay; // days before now when first found live; -1: never
    int misses;           // not found on this many checks in a row since
};

// Each submission becomes a Sent record, or a mark when sentDay is negative. A live one also gets
// a Follow check on liveDay, followed by misses NotFound checks, all later than the Follow, so two
// or more misses leave the directory lost.
ProfileHistory HistoryOf(const std::string& profile, const std::vector<Submission>& submissions) {
    ProfileHistory history{profile};
    for (const Submission& each : submissions) {
        if (each.sentDay < 0) {
            history.markedDirectories.push_back(each.directory);
        } else {
            history.records.push_back(
                {kNow - each.sentDay * kDay, profile, each.directory, "", AttemptOutcome::Sent, ""});
        }
        if (each.liveDay >= 0) {
            history.checks.push_back(
                {kNow - each.liveDay * kDay, profile, each.directory, ListingFinding::Follow, "http://l/"});
            for (int miss = 0; miss < each.misses; ++miss) {
                // Steps of 60 seconds keep each miss after the Follow and after the one before it.
                history.checks.push_back({kNow - each.liveDay * kDay + (miss + 1) * 60, profile, each.directory,
                                          ListingFinding::NotFound, "http://l/"});
            }
        }
    }
    return history;
}

TEST(DirectoryYield, GivesEachDirectorysFiguresOverEveryProfile) {
    // Four profiles sent to "Good": three went live (after 4, 10 and 30
    // days), one of them was lost since; one is pending.
    // "Poor": one likely rejected, one pending. "Unknown": a mark from before
    // the history that went live. "Untried": nobody sent to it.
    const std::vector<std::vector<Submission>> profiles = {
        {{"Good", 100, 96, 0}, {"Poor", 120, -1, 0}},
        {{"Good", 50, 40, 2}, {"Poor", 5, -1, 0}},
        {{"Good", 60, 30, 1}, {"Unknown", -1, 20, 0}},
        {{"Good", 3, -1, 0}},
    };
    std::vector<std::vector<DirectoryStatus>> statuses;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const std::vector<std::string> order = {"Untried", "Good", "Poor"};
        // Each profile is built against the same named order, under the names P0 to P3.
        statuses.push_back(BuildDirectoryStatuses(order, HistoryOf("P" + std::to_string(i), profiles[i]), kNow));
    }
    // Untried, sent by nobody, gets no yield row, so only three come back: Good and Poor in named
    // order, then Unknown, which no list names.
    const std::vector<DirectoryYield> yields = BuildDirectoryYield({"Untried", "Good", "Poor"}, statuses);
    ASSERT_EQ(yields.size(), 3u);

    const DirectoryYield& good = yields[0];
    EXPECT_EQ(good.directory, "Good");
    EXPECT_EQ(good.submissions, 4);
    // live counts every submission that ever went live, the lost one too; stillLive drops P1's,
    // which has two misses.
    EXPECT_EQ(good.live, 3);
    EXPECT_EQ(good.stillLive, 2);
    // decided leaves out P3's pending sending, so the acceptance rate is 3 of 3.
    EXPECT_EQ(good.decided, 3);
    EXPECT_DOUBLE_EQ(good.acceptanceRate.value_or(-1), 1.0);
    // Days from sending to first live are 4, 10 and 30, so the median is 10.
    EXPECT_DOUBLE_EQ(good.medianDaysToLive.value_or(-1), 10.0);
    // Two of the three that went live are still live.
    EXPECT_DOUBLE_EQ(good.stillLiveShare.value_or(-1), 2.0 / 3.0);

    const DirectoryYield& poor = yields[1];
    EXPECT_EQ(poor.directory, "Poor");
    EXPECT_EQ(poor.submissions, 2);
    EXPECT_EQ(poor.live, 0);
    // P0's 120-day-old sending never went live and counts as likely rejected and decided; P1's
    // five-day-old one is pending.
    EXPECT_EQ(poor.decided, 1);
    EXPECT_DOUBLE_EQ(poor.acceptanceRate.value_or(-1), 0.0);
    // With nothing live, neither the median nor the still-live share has a value.
    EXPECT_FALSE(poor.medianDaysToLive);
    EXPECT_FALSE(poor.stillLiveShare);

    // Live, but the days to it cannot be told.
    const DirectoryYield& unknown = yields[2];
    EXPECT_EQ(unknown.directory, "Unknown");
    EXPECT_EQ(unknown.submissions, 1);
    EXPECT_EQ(unknown.live, 1);
    // A mark has no sending time, so days to live cannot be counted, yet the still-live share is 1
    // of 1.
    EXPECT_FALSE(unknown.medianDaysToLive);
    EXPECT_DOUBLE_EQ(unknown.stillLiveShare.value_or(-1), 1.0);
}

TEST(DirectoryYield, MedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
    std::vector<std::vector<DirectoryStatus>> statuses;
    int profile = 0;
    for (const std::int64_t days : {2, 9, 5, 20}) {
        // Each of four profiles sends D 100 days back and sees it go live the given number of days
        // later; no directory is named, so D comes only from the history.
        statuses.push_back(
            BuildDirectoryStatuses({}, HistoryOf("P" + std::to_string(profile++), {{"D", 100, 100 - days, 0}}), kNow));
    }
    const std::vector<DirectoryYield> yields = BuildDirectoryYield({}, statuses);
    ASSERT_EQ(yields.size(), 1u);
    // Sorted, the days are 2, 5, 9 and 20; the middle two, 5 and 9, average to 7.
    EXPECT_DOUBLE_EQ(yields[0].medianDaysToLive.value_or(-1), 7.0);
    // A pending submission counts as sent, not in the acceptance rate.
    statuses.push_back(BuildDirectoryStatuses({}, HistoryOf("New", {{"D", 1, -1, 0}}), kNow));
    const DirectoryYield withPending = BuildDirectoryYield({}, statuses)[0];
    EXPECT_EQ(withPending.submissions, 5);
    // The new one-day-old sending is pending: submissions rise to five while the rate stays 4 of
    // 4.
    EXPECT_DOUBLE_EQ(withPending.acceptanceRate.value_or(-1), 1.0);
}

} // namespace
} // namespace vantorel
