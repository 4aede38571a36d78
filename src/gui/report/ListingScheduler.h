#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "listings/ListingCheckCommand.h"
#include "report/ListingSchedule.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "profiles/CProfile.h"
#include "widgets/WorkerThread.h"

namespace vantorel {

// The listing checks on a schedule: one profile's due directories
// (DueScheduledListingTargets) are checked on a worker thread, a few pages at
// a time, and what was found is recorded in the history on the main loop's
// thread, as Check Listings records it. A stopped run records what finished;
// the rest stays due. The switch is kept in the data folder's settings file.
class ListingScheduler {
public:
    // changed is called on the main loop whenever Note() may have changed;
    // recorded after a run's results went into the history.
    ListingScheduler(UserMessages& messages, ListingCheckFiles files, WallClock clock, std::function<void()> changed,
                     std::function<void()> recorded);

    // Starts a run for the profile (with its sent marks) unless the schedule
    // is off or a run is going. True when a run started.
    bool Start(const CProfile& profile);
    // Asks a running run to stop; what it finished is recorded when it ends.
    void Stop();
    bool Running() const { return m_worker.IsRunning(); }

    // "Checking listings: 3 of 12…" while a run is going; empty otherwise.
    std::string Note() const;

    // The switch: off stops a running run; the choice is kept for the next start.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);

    // The last run's results (those not reached are left Unknown, never kept).
    const std::vector<ListingResult>& LastResults() const { return m_results; }
    // How many runs have ended since the start.
    std::size_t FinishedRuns() const { return m_finishedRuns; }

private:
    void Finish(const std::optional<std::string>& failure);
    void Tell(const std::string& primary, const std::string& secondary);

    UserMessages& m_messages;
    ListingCheckFiles m_files;
    std::filesystem::path m_settingsFile;
    WallClock m_clock;
    std::function<void()> m_changed;
    std::function<void()> m_recorded;
    bool m_enabled = true;
    bool m_toldReadProblem = false; // a database or history that cannot be read is told once

    // The running run's: written by the job, read after its end.
    std::string m_profile;
    std::vector<ListingResult> m_results;
    std::string m_readProblem;
    std::size_t m_done = 0;
    std::size_t m_total = 0;
    std::size_t m_finishedRuns = 0;
    WorkerThread m_worker{"the scheduled listing check"}; // last: stopped before the rest goes
};

} // namespace vantorel
