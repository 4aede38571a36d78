#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "listings/ListingCheckCommand.h"
#include "listings/ListingResultsWindow.h"
#include "listings/ListingScheduler.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// "Check Listings…" for the current profile, and its results window; the
// checks on a schedule, their stop command and their switch in Settings.
class ListingCommands {
public:
    // A result row opens its directory through openDirectory; recorded is
    // called after a check that may have added history records; noteChanged
    // when ScheduleNote() may have changed.
    ListingCommands(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages,
                    ListingCheckFiles files, ListingResultsWindow::ActivateHandler openDirectory,
                    std::function<void()> recorded, std::function<void()> noteChanged = {},
                    WallClock clock = SystemWallClock());
    ~ListingCommands();

    CommandTable Commands();

    // Starts the checks on a schedule for the current profile, now (when the
    // database is in) and then every hour while the program runs.
    void StartSchedule();
    // " — Checking listings: 3 of 12…" while a scheduled run is going; else empty.
    std::string ScheduleNote() const;
    ListingScheduler& Scheduler() { return m_scheduler; }

    // The last check's results window, while there is one.
    ListingResultsWindow* Results() { return m_results.get(); }

private:
    void Run();
    void RunSchedule();

    Gtk::Window& m_parent;
    const SubmissionSession& m_session;
    UserMessages& m_messages;
    ListingCheckFiles m_files;
    ListingResultsWindow::ActivateHandler m_openDirectory;
    std::function<void()> m_recorded;
    std::unique_ptr<ListingResultsWindow> m_results;
    ListingScheduler m_scheduler;
    sigc::connection m_scheduleTimer;
};

} // namespace vantorel
