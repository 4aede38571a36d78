#include "report/ListingScheduler.h"

#include "ScheduleFixture.h"
#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowHarness.h"
#include "support/ManualClock.h"
#include "support/MenuBarActions.h"
#include "support/CountingClock.h"
#include "support/RecordingUserMessages.h"

#include <gtkmm/checkmenuitem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace vantorel {
namespace {

using Findings = std::map<std::string, std::vector<ListingFinding>>;

// The scheduler on the real main loop, its worker thread and a real HTTP server.
class ListingSchedulerTest : public testing::Test, public test::ScheduleFixture {
protected:
    void SetUp() override {
        unsetenv("VANTOREL_SCHEDULED_CHECKS");
        WriteDatabase({"Alpha", "Beta", "Gamma"});
        Send("Alpha");
        Send("Beta");
        Send("Gamma", 20);
        SetListed("Alpha", true);
        m_now = At(8);
    }

    std::unique_ptr<ListingScheduler> MakeScheduler() {
        auto scheduler = std::make_unique<ListingScheduler>(
            m_messages, ListingCheckFiles{Database().string(), History(), m_folder.Path()}, m_clock,
            [this] { m_notes.push_back(m_scheduler ? m_scheduler->Note() : ""); }, [this] { ++m_recorded; });
        return scheduler;
    }

    RecordingUserMessages m_messages;
    std::unique_ptr<ListingScheduler> m_scheduler;
    std::vector<std::string> m_notes;
    int m_recorded = 0;
};

TEST_F(ListingSchedulerTest, ARunChecksTheDueDirectoriesAndRecordsThemWithProgressOnTheStatusNote) {
    m_scheduler = MakeScheduler();
    ASSERT_TRUE(m_scheduler->Start(m_profile));
    EXPECT_FALSE(m_scheduler->Start(m_profile)); // one run at a time
    ASSERT_TRUE(test::PumpUntil([&] { return m_scheduler->FinishedRuns() == 1; }));
    EXPECT_EQ(Checks(), (Findings{{"Alpha", {ListingFinding::Follow}}, {"Beta", {ListingFinding::NotFound}}}));
    EXPECT_EQ(Requests("Gamma"), 0); // sent twelve days too late to be due
    EXPECT_EQ(m_recorded, 1);
    EXPECT_TRUE(m_messages.Messages().empty());
    ASSERT_FALSE(m_notes.empty());
    // The main loop hears the latest figures, not each one: at least the start shows.
    EXPECT_EQ(m_notes.front().rfind("Checking listings", 0), 0u) << m_notes.front();
    EXPECT_EQ(m_notes.back(), ""); // the normal status text comes back

    // Nothing is due the next hour: a run fetches nothing and records nothing.
    ASSERT_TRUE(m_scheduler->Start(m_profile));
    ASSERT_TRUE(test::PumpUntil([&] { return m_scheduler->FinishedRuns() == 2; }));
    EXPECT_EQ(Requests("Alpha"), 1);
    EXPECT_EQ(m_recorded, 1);
}

TEST_F(ListingSchedulerTest, AStopMidRunKeepsWhatFinishedAndLeavesTheRestDue) {
    Hold("Beta");
    m_scheduler = MakeScheduler();
    ASSERT_TRUE(m_scheduler->Start(m_profile));
    ASSERT_TRUE(WaitForRequest("Beta"));
    ASSERT_TRUE(test::PumpUntil([&] { return m_scheduler->Note() == "Checking listings: 1 of 2…"; }))
        << m_scheduler->Note();
    m_scheduler->Stop();
    ASSERT_TRUE(test::PumpUntil([&] { return m_scheduler->FinishedRuns() == 1; }));
    EXPECT_EQ(Checks(), (Findings{{"Alpha", {ListingFinding::Follow}}}));
    EXPECT_TRUE(m_scheduler->Note().empty());

    std::vector<ListingTarget> due;
    std::string error;
    ASSERT_TRUE(DueScheduledListingTargets(Database().string(), History(), m_profile, {}, m_clock, due, error));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].directory, "Beta");
}

TEST_F(ListingSchedulerTest, TheSwitchOffStopsARunAndIsKeptForTheNextStart) {
    Hold("Alpha");
    m_scheduler = MakeScheduler();
    EXPECT_TRUE(m_scheduler->Enabled());
    ASSERT_TRUE(m_scheduler->Start(m_profile));
    ASSERT_TRUE(WaitForRequest("Alpha"));
    m_scheduler->SetEnabled(false);
    ASSERT_TRUE(test::PumpUntil([&] { return m_scheduler->FinishedRuns() == 1; }));
    EXPECT_FALSE(m_scheduler->Start(m_profile));

    // The next start of the program keeps the switch off.
    m_scheduler.reset();
    m_scheduler = MakeScheduler();
    EXPECT_FALSE(m_scheduler->Enabled());
    EXPECT_FALSE(m_scheduler->Start(m_profile));
    m_scheduler->SetEnabled(true);
    m_scheduler.reset();
    m_scheduler = MakeScheduler();
    EXPECT_TRUE(m_scheduler->Enabled());
}

TEST_F(ListingSchedulerTest, ADatabaseThatCannotBeReadIsToldOnce) {
    test::WriteFileBytes(Database(), "<r><directory");
    m_scheduler = MakeScheduler();
    for (std::size_t run = 1; run <= 2; ++run) {
        ASSERT_TRUE(m_scheduler->Start(m_profile));
        ASSERT_TRUE(test::PumpUntil([&] { return m_scheduler->FinishedRuns() == run; }));
    }
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_NE(m_messages.Messages()[0].text.find("dirdata.xml"), std::string::npos) << m_messages.Messages()[0].text;
}

// A run fetches a few pages at a time, and one at a time from each site:
// three sites with two directories each, on servers that count the requests
// under way. Each request is held a moment, or until more than two are under
// way, so a run that fetched more at once would be seen to.
TEST_F(ListingSchedulerTest, ARunFetchesTwoPagesAtATimeAndOneFromEachSite) {
    std::mutex mutex;
    std::condition_variable changed;
    int underWay = 0;
    int mostUnderWay = 0;
    std::map<std::string, int> perSite;
    int mostFromOneSite = 0;
    int served = 0;
    std::vector<std::unique_ptr<test::TestHttpServer>> sites;
    std::string xml = "<r>";
    for (const std::string address : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        sites.push_back(std::make_unique<test::TestHttpServer>());
        sites.back()->Server().Get(R"(/list/(\w+))", [&, address](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(mutex);
            ++underWay;
            mostUnderWay = std::max(mostUnderWay, underWay);
            mostFromOneSite = std::max(mostFromOneSite, ++perSite[address]);
            changed.notify_all();
            // Held while no more than the two allowed are under way: a third
            // (or a second from one site) would come while these wait.
            changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return underWay > 2; });
            --underWay;
            --perSite[address];
            ++served;
            response.set_content("<html><body>Nothing here</body></html>", "text/html");
        });
        sites.back()->Start(address);
        for (const char* page : {"One", "Two"}) {
            const std::string name = std::string(page) + address.substr(address.size() - 1);
            xml += "<directory name=\"" + name + "\" submiturl=\"" + sites.back()->Url("/submit") +
                   "\" onsubmit=\"ok\" listingurl=\"" + sites.back()->Url("/list/" + name) + "\"/>";
            Send(name);
        }
    }
    test::WriteFileBytes(Database(), xml + "</r>");
    m_scheduler = MakeScheduler();
    ASSERT_TRUE(m_scheduler->Start(m_profile));
    ASSERT_TRUE(test::PumpUntil([&] { return m_scheduler->FinishedRuns() == 1; }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(served, 6);
    EXPECT_EQ(mostUnderWay, 2);
    EXPECT_EQ(mostFromOneSite, 1);
}

// The window's Settings switch starts ticked as the setting says, and a
// window left open looks again for due checks each hour of its clock.
TEST_F(ListingSchedulerTest, TheSwitchStartsAsSetAndAnOpenWindowLooksAgainEachHour) {
    CProfileList profiles;
    profiles.AddProfile(m_profile);
    {
        std::ofstream state(m_folder / "sv.dat", std::ios::binary);
        ASSERT_TRUE(WriteStateStream(state, m_profile.m_strName, profiles));
    }
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        std::string error;
        ASSERT_TRUE(WriteScheduledChecksSwitch(m_folder / kSettingsFileName, on, error)) << error;
        m_now = At(8);
        test::MainWindowHarness harness(m_folder.Path());
        harness.wallClock = m_clock;
        ManualClock steady;
        test::CountingClock ticks(steady);
        ASSERT_TRUE(harness.Start(m_messages, ticks, m_server.Url("/submit/Alpha")));
        auto* item = dynamic_cast<Gtk::CheckMenuItem*>(
            test::FindMenuItem(*test::FindMenuBar(*harness.window), "_Settings", "Check Listings on a _Schedule"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->get_active(), on);
        ListingScheduler& scheduler = harness.window->Parts().schedule.Scheduler();
        const std::size_t atStart = on ? 1 : 0;
        ASSERT_TRUE(test::PumpUntil([&] { return scheduler.FinishedRuns() == atStart && !scheduler.Running(); }));

        m_now += 60 * 60 - 1;
        ASSERT_TRUE(test::WaitForTicks(ticks, 2));
        EXPECT_EQ(scheduler.FinishedRuns(), atStart);
        EXPECT_FALSE(scheduler.Running());
        m_now += 1;
        ASSERT_TRUE(test::WaitForTicks(ticks, 2));
        if (on) {
            EXPECT_TRUE(test::PumpUntil([&] { return scheduler.FinishedRuns() == 2; }));
        } else {
            EXPECT_EQ(scheduler.FinishedRuns(), 0u);
        }
    }
}

// The main window starts the schedule once the database is in, shows its
// progress on the status line, and Directories → Stop Listing Checks stops it.
TEST_F(ListingSchedulerTest, TheWindowChecksAtStartUpShowsProgressAndStops) {
    setenv("VANTOREL_SCHEDULED_CHECKS", "1", 1);
    CProfileList profiles;
    profiles.AddProfile(m_profile);
    {
        std::ofstream state(m_folder / "sv.dat", std::ios::binary);
        ASSERT_TRUE(WriteStateStream(state, m_profile.m_strName, profiles));
    }
    Hold("Beta"); // the system's clock says Alpha and Beta are long due; Gamma too
    test::MainWindowHarness harness(m_folder.Path());
    ManualClock ticks;
    ASSERT_TRUE(harness.Start(m_messages, ticks, m_server.Url("/submit/Alpha")));
    Gtk::Label& statusLine = harness.window->Parts().statusLine;
    const auto status = [&] { return std::string(statusLine.get_text()); };
    const auto showsProgress = [&] {
        return status().find("Checking listings: ") != std::string::npos &&
               harness.window->Parts().schedule.Scheduler().Running();
    };
    ASSERT_TRUE(WaitForRequest("Beta"));
    ASSERT_TRUE(test::PumpUntil(showsProgress)) << status();
    EXPECT_NE(status().find("Stop Listing Checks"), std::string::npos) << status();
    const auto items = test::MenuBarItems(*test::FindMenuBar(*harness.window));
    EXPECT_NE(std::find(items.begin(), items.end(),
                        std::make_pair(std::string("_Settings"), std::string("Check Listings on a _Schedule"))),
              items.end());

    test::ChooseCommand(*harness.window, "_Directories", "_Stop Listing Checks");
    ASSERT_TRUE(test::PumpUntil([&] { return !harness.window->Parts().schedule.Scheduler().Running(); }));
    EXPECT_EQ(status().find("Checking listings"), std::string::npos) << status();
    EXPECT_EQ(Checks().count("Beta"), 0u);
    unsetenv("VANTOREL_SCHEDULED_CHECKS");
}

} // namespace
} // namespace vantorel
