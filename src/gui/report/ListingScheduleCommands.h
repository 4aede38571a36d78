#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "report/ListingScheduler.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// The listing checks on a schedule in the main window: they start once the
// database is in and look again every hour, for the current profile;
// Directories → Stop Listing Checks stops a run; Settings → Check Listings on
// a Schedule is the switch.
class ListingScheduleCommands {
public:
    // noteChanged is called when Note() may have changed (the status line
    // shows it); recorded after a run added to the history.
    ListingScheduleCommands(const SubmissionSession& session, UserMessages& messages, std::function<void()> noteChanged,
                            std::function<void()> recorded, WallClock clock = SystemWallClock());
    ~ListingScheduleCommands();
    ListingScheduleCommands(const ListingScheduleCommands&) = delete;
    ListingScheduleCommands& operator=(const ListingScheduleCommands&) = delete;

    CommandTable Commands();

    // Runs the checks that are due now, and from now on every hour.
    void Start();
    // Each timer tick: once an hour has passed since the last look, looks again.
    void OnTick();
    // " — Checking listings: 3 of 12… (Directories → Stop Listing Checks)"
    // while a run is going; empty otherwise.
    std::string Note() const;
    ListingScheduler& Scheduler() { return m_scheduler; }

private:
    void RunDue();

    const SubmissionSession& m_session;
    WallClock m_clock;
    ListingScheduler m_scheduler;
    std::optional<std::int64_t> m_lastLook; // when the schedule last looked for due checks; none before Start
};

} // namespace vantorel
