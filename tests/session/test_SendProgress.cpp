#include "session/SendProgress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantorel {
namespace {

const std::vector<std::string> kList = {
    "Alpha [sent]", "Beta [not sent]", "Gamma [sent]", "Delta [not sent]", "Epsilon [sent]",
};

TEST(SendProgress, CountsTheEntriesShowingTheSentMark) {
    struct Case {
        std::vector<std::string> entries;
        DirectoryCounts expected;
    };
    const Case cases[] = {
        {{}, {0, 0, 0}},
        {kList, {3, 5, 0}},
        // Without a profile no entry carries a mark.
        {{"Alpha", "Beta"}, {0, 2, 0}},
        // Only the mark at the end counts: a name holding " [sent]" is not sent.
        {{"Odd [sent] name [not sent]", "Twice [sent]", "Twice [sent]"}, {2, 3, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountSentEntries(c.entries), c.expected) << c.entries.size();
    }
}

TEST(SendProgress, NextUnsentGoesForwardAndWrapsRound) {
    struct Case {
        int selected;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {-1, 1},                          // no selection: from the top
        {0, 1},  {1, 3},  {2, 3}, {3, 1}, // wraps round past the last entry
        {4, 1},  {99, 1},                 // a selection outside the list counts as none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextUnsentEntry(kList, c.selected), c.expected) << c.selected;
    }
    // The selected entry itself comes last, when it is the only one left.
    EXPECT_EQ(NextUnsentEntry({"A [sent]", "B [not sent]", "C [sent]"}, 1), std::optional<std::size_t>(1));
    EXPECT_EQ(NextUnsentEntry({"A [sent]", "B [sent]"}, 0), std::nullopt);
    EXPECT_EQ(NextUnsentEntry({}, -1), std::nullopt);
}

TEST(SendProgress, NextUnsentPassesOverSkippedEntries) {
    // kList's unsent entries are 1 (Beta) and 3 (Delta); Beta is skipped.
    const std::vector<bool> skipped = {false, true, false, false, false};
    EXPECT_EQ(NextUnsentEntry(kList, -1, &skipped), std::optional<std::size_t>(3));
    EXPECT_EQ(NextUnsentEntry(kList, 3, &skipped), std::optional<std::size_t>(3));
    const std::vector<bool> both = {false, true, false, true, false};
    EXPECT_EQ(NextUnsentEntry(kList, -1, &both), std::nullopt);
    // Flags shorter than the list leave the rest unskipped.
    const std::vector<bool> shorter = {false, true};
    EXPECT_EQ(NextUnsentEntry(kList, 0, &shorter), std::optional<std::size_t>(3));
}

TEST(SendProgress, NextUnsentFollowsAGivenOrder) {
    // kList's unsent entries are 1 (Beta) and 3 (Delta); the order takes
    // Delta before Beta, and goes round in its own order.
    const std::vector<std::size_t> order = {4, 3, 0, 1, 2};
    struct Case {
        int selected;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {-1, 3}, // no selection: the order's first unsent entry
        {4, 3},  // after Echo in the order comes Delta
        {3, 1},  // after Delta: Beta
        {1, 3},  // after Beta the order goes round to Delta
        {0, 1},  // after Alpha: Beta
        {99, 3}, // a selection outside the list counts as none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextUnsentEntry(kList, c.selected, nullptr, &order), c.expected) << c.selected;
    }
    const std::vector<bool> skipped = {false, false, false, true, false};
    EXPECT_EQ(NextUnsentEntry(kList, -1, &skipped, &order), std::optional<std::size_t>(1));
    // Positions outside the list are passed over; an order without the unsent entries finds none.
    const std::vector<std::size_t> stale = {7, 1};
    EXPECT_EQ(NextUnsentEntry(kList, -1, nullptr, &stale), std::optional<std::size_t>(1));
    const std::vector<std::size_t> sentOnly = {0, 2, 4};
    EXPECT_EQ(NextUnsentEntry(kList, -1, nullptr, &sentOnly), std::nullopt);
}

TEST(SendProgress, ProgressText) {
    EXPECT_EQ(ProgressText(true, "Site", {12, 340, 0}), "Site: 12 of 340 directories sent");
    EXPECT_EQ(ProgressText(true, "Site", {0, 1, 0}), "Site: 0 of 1 directory sent");
    EXPECT_EQ(ProgressText(true, "Site", {12, 340, 5}), "Site: 12 of 340 directories sent, 5 skipped");
    EXPECT_EQ(ProgressText(true, "Site", {0, 1, 1}), "Site: 0 of 1 directory sent, 1 skipped");
    EXPECT_EQ(ProgressText(false, "", {0, 340, 0}),
              "No profile: 340 directories listed. Create a profile in Settings, Manage Profiles.");
}

} // namespace
} // namespace vantorel
