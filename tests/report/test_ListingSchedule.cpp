/*
 * Tests the scheduled listing checks: which sent directories fall due on a given day, how
 * recording a run's results moves their next day, the on/off switch kept in a settings file and in
 * the environment, and what happens when the inputs cannot be read. ScheduleFixture supplies the
 * directory database, the history file, the profile, the clock and the page server. DueOn only
 * asks DueScheduledListingTargets what is due, while RunOn also fetches those pages and records
 * the findings in the history. A test's later DueOn calls therefore depend on the RunOn calls made
 * before them.
 */
#include "report/ListingSchedule.h"

#include "ScheduleFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantorel {
namespace {

// Both helpers set m_now from At(day) before they query, so each question about what is due is
// asked at that many days after the sending.
class ScheduledChecks : public testing::Test, public test::ScheduleFixture {
protected:
    // The names of the directories due on day (days after the sending).
    std::vector<std::string> DueOn(double day, bool enabled = true) {
        m_now = At(day);
        CheckScheduleOptions options;
        options.enabled = enabled;
        std::vector<ListingTarget> due;
        std::string error;
        // A failed query is reported with its error text, and the helper still returns whatever
        // names it collected, so the test goes on.
        EXPECT_TRUE(DueScheduledListingTargets(Database().string(), History(), m_profile, options, m_clock, due, error))
            << error;
        std::vector<std::string> names;
        for (const ListingTarget& target : due) {
            names.push_back(target.directory);
        }
        return names;
    }
    // A scheduled run on day: the due directories checked here and recorded.
    std::vector<ListingResult> RunOn(double day) {
        m_now = At(day);
        std::vector<ListingTarget> due;
        std::string error;
        EXPECT_TRUE(DueScheduledListingTargets(Database().string(), History(), m_profile, CheckScheduleOptions{},
                                               m_clock, due, error))
            << error;
        // Only the targets found due at this moment are fetched, and their results are stamped
        // with m_clock() when recorded; a run without recording would leave them due.
        const std::vector<ListingResult> results =
            RunListingChecks(due, m_profile.m_strUrl, ScheduledPageCheckOptions());
        EXPECT_TRUE(RecordListingResultsInFile(History(), m_profile.m_strName, results, m_clock(), error)) << error;
        return results;
    }
};

using Names = std::vector<std::string>;

TEST_F(ScheduledChecks, DueDirectoriesAreCheckedAndRecordedOnTheirDays) {
    WriteDatabase({"Live", "Silent", "Late", "Unsent"});
    Send("Live");
    Send("Silent");
    Send("Late", 5);
    SetListed("Live", true);

    // Nothing is due before the seventh day after sending.
    EXPECT_EQ(DueOn(6.9), Names{});
    EXPECT_EQ(RunOn(7).size(), 2u);
    EXPECT_EQ(Requests("Live"), 1);
    EXPECT_EQ(Requests("Unsent"), 0);
    EXPECT_EQ(Checks(), (std::map<std::string, std::vector<ListingFinding>>{{"Live", {ListingFinding::Follow}},
                                                                            {"Silent", {ListingFinding::NotFound}}}));
    // Recorded: nothing is due again until the next day of the schedule.
    EXPECT_EQ(DueOn(11), Names{});
    // Late was sent on day 5, so it falls due seven days later, on day 12.
    EXPECT_EQ(DueOn(12), Names{"Late"});
    // On day 30, Live and Silent (last checked on day 7) are due again, and Late, which was never
    // checked, still is.
    EXPECT_EQ(DueOn(30), (Names{"Live", "Silent", "Late"}));
}

// Live is found on day 7 and then missed on days 30 and 90. Silent is never found in its three
// checks.
TEST_F(ScheduledChecks, LostAfterTwoMissesAndLikelyRejectedAfterNinetyDaysAreNoLongerChecked) {
    WriteDatabase({"Live", "Silent"});
    Send("Live");
    Send("Silent");
    SetListed("Live", true);
    RunOn(7);
    SetListed("Live", false);
    RunOn(30); // the first miss: still checked
    EXPECT_EQ(DueOn(90), (Names{"Live", "Silent"}));
    RunOn(90); // the second miss: lost; Silent, never found, is likely rejected
    EXPECT_EQ(Checks()["Live"], (std::vector<ListingFinding>{ListingFinding::Follow, ListingFinding::NotFound,
                                                             ListingFinding::NotFound}));
    // Silent was checked on days 7, 30 and 90.
    EXPECT_EQ(Checks()["Silent"].size(), 3u);
    // Neither directory ever falls due again, however late the day.
    EXPECT_EQ(DueOn(500), Names{});
}

TEST_F(ScheduledChecks, TheSwitchTurnsTheScheduleOffAndIsKept) {
    WriteDatabase({"Live"});
    Send("Live");
    // A due directory is left out when options.enabled is false.
    EXPECT_EQ(DueOn(8, false), Names{});
    EXPECT_EQ(DueOn(8, true), Names{"Live"});

    const std::filesystem::path settings = m_folder / kSettingsFileName;
    // The variable is cleared so that only the file decides.
    unsetenv("VANTOREL_SCHEDULED_CHECKS");
    EXPECT_TRUE(ReadScheduledChecksSwitch(settings)); // no file: on
    // A comment and a foreign section are written first, so the test can show that saving the
    // switch keeps them.
    test::WriteFileBytes(settings, "# mine\n[Other]\nkey=1\n");
    std::string error;
    ASSERT_TRUE(WriteScheduledChecksSwitch(settings, false, error)) << error;
    EXPECT_FALSE(ReadScheduledChecksSwitch(settings));
    const std::string kept = test::ReadFileBytes(settings);
    EXPECT_NE(kept.find("# mine"), std::string::npos) << kept;
    EXPECT_NE(kept.find("key=1"), std::string::npos) << kept;
    // Only the owner may read or write the settings file.
    EXPECT_EQ(std::filesystem::status(settings).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(WriteScheduledChecksSwitch(settings, true, error)) << error;
    EXPECT_TRUE(ReadScheduledChecksSwitch(settings));

    // The environment overrides the file, for tests and scripted runs.
    setenv("VANTOREL_SCHEDULED_CHECKS", "off", 1);
    // The value "off" in the environment beats a file that says on.
    EXPECT_FALSE(ReadScheduledChecksSwitch(settings));
    // The value "1" in the environment keeps the switch on, even after the file has been set to
    // off.
    setenv("VANTOREL_SCHEDULED_CHECKS", "1", 1);
    ASSERT_TRUE(WriteScheduledChecksSwitch(settings, false, error)) << error;
    EXPECT_TRUE(ReadScheduledChecksSwitch(settings));
    unsetenv("VANTOREL_SCHEDULED_CHECKS");

    // A damaged settings file counts as on and is replaced whole by the next choice.
    test::WriteFileBytes(settings, "\x01not a key file[[");
    EXPECT_TRUE(ReadScheduledChecksSwitch(settings));
    ASSERT_TRUE(WriteScheduledChecksSwitch(settings, false, error)) << error;
    EXPECT_FALSE(ReadScheduledChecksSwitch(settings));
}

TEST_F(ScheduledChecks, WhatCannotBeReadIsSaidAndNothingIsDue) {
    WriteDatabase({"Live"});
    Send("Live");
    std::vector<ListingTarget> due;
    std::string error;
    m_now = At(8);
    // A missing database fails, and the error names the file.
    EXPECT_FALSE(
        DueScheduledListingTargets((m_folder / "missing.xml").string(), History(), m_profile, {}, m_clock, due, error));
    EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;
    // A history file that is not a database fails and leaves nothing due.
    test::WriteFileBytes(m_folder / "bad.sqlite", "not a database at all, but long enough to be read as one......");
    error.clear();
    EXPECT_FALSE(
        DueScheduledListingTargets(Database().string(), m_folder / "bad.sqlite", m_profile, {}, m_clock, due, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(due.empty());
    // No history yet: a sent mark counts as sent on an unknown day, and is due.
    EXPECT_TRUE(
        DueScheduledListingTargets(Database().string(), m_folder / "none.sqlite", m_profile, {}, m_clock, due, error))
        << error;
    EXPECT_EQ(due.size(), 1u);
    // A missing history file is not created just by asking what is due.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "none.sqlite")); // reading writes nothing
}

} // namespace
} // namespace vantorel
