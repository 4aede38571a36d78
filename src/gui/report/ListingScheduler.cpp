/*
 * Runs one profile's scheduled listing checks on m_worker and turns the outcome into messages and
 * a history record. Start resets the run's fields and hands the job a copy of the profile. The job
 * reads what is due, reports progress through m_worker, and leaves its findings in m_results or
 * m_readProblem. Finish runs once the job ends: it tells at most one problem per run, records any
 * results, and calls m_changed so Note() is read again.
 */
#include "report/ListingScheduler.h"

namespace vantorel {

// m_settingsFile is built from m_files.folder, which works because m_files is declared, and so
// initialised, before it; m_enabled then comes from that file.
ListingScheduler::ListingScheduler(UserMessages& messages, ListingCheckFiles files, WallClock clock,
                                   std::function<void()> changed, std::function<void()> recorded)
    : m_messages(messages), m_files(std::move(files)), m_settingsFile(m_files.folder / kSettingsFileName),
      m_clock(std::move(clock)), m_changed(std::move(changed)), m_recorded(std::move(recorded)),
      m_enabled(ReadScheduledChecksSwitch(m_settingsFile)) {
    // Each report overwrites the counts Note() shows: Report(0, 12) and then Report(3, 12) make it
    // read "3 of 12…".
    m_worker.OnProgress([this](std::uint64_t done, std::uint64_t total) {
        m_done = static_cast<std::size_t>(done);
        m_total = static_cast<std::size_t>(total);
        if (m_changed) {
            m_changed();
        }
    });
}

bool ListingScheduler::Start(const CProfile& profile) {
    if (!m_enabled || Running()) {
        return false;
    }
    // The run's fields are cleared before the job starts, so Finish never sees an earlier run's
    // results or read problem.
    m_profile = profile.m_strName;
    m_results.clear();
    m_readProblem.clear();
    m_done = 0;
    m_total = 0;
    CheckScheduleOptions options;
    options.enabled = m_enabled;
    const bool started = m_worker.Start(
        [this, profile, options] {
            // Reading the database and the history can take a while too: here, off the main loop.
            std::vector<ListingTarget> due;
            // On a read failure m_results stays empty, so Finish tells m_readProblem and records
            // nothing.
            if (!DueScheduledListingTargets(m_files.database, m_files.history, profile, options, m_clock, due,
                                            m_readProblem)) {
                return;
            }
            // A total of 0 keeps Note() at "Checking listings…"; 12 due directories make it "0 of
            // 12…" until the first progress report.
            m_worker.Report(0, due.size());
            PageCheckOptions pages = ScheduledPageCheckOptions();
            // Handing the worker's cancel flag to the page checks is how Stop reaches a run
            // already past the reading step.
            pages.cancel = m_worker.CancelFlag();
            pages.onProgress = [this](std::size_t done, std::size_t total) { m_worker.Report(done, total); };
            m_results = RunListingChecks(due, profile.m_strUrl, pages);
        },
        [this](std::optional<std::string> failure) { Finish(failure); });
    if (started && m_changed) {
        m_changed();
    }
    return started;
}

void ListingScheduler::Stop() {
    if (Running()) {
        m_worker.Cancel();
    }
}

std::string ListingScheduler::Note() const {
    if (!Running()) {
        return "";
    }
    if (m_total == 0) {
        return "Checking listings…";
    }
    return "Checking listings: " + std::to_string(m_done) + " of " + std::to_string(m_total) + "…";
}

void ListingScheduler::SetEnabled(bool on) {
    // The file is written only on a real change, and a failed write still changes m_enabled for
    // this session.
    if (on != m_enabled) {
        std::string error;
        if (!WriteScheduledChecksSwitch(m_settingsFile, on, error)) {
            Tell("The listing schedule setting could not be kept for the next start", error);
        }
    }
    m_enabled = on;
    if (!on) {
        Stop();
    }
}

void ListingScheduler::Finish(const std::optional<std::string>& failure) {
    ++m_finishedRuns;
    // A job failure is told before a read problem, and either one keeps the results from being
    // recorded.
    if (failure) {
        Tell("The scheduled listing check failed", *failure);
    } else if (!m_readProblem.empty()) {
        // The same fault would be told again at every run: once is enough.
        if (!m_toldReadProblem) {
            m_toldReadProblem = true;
            Tell("The scheduled listing check cannot read what is due", m_readProblem);
        }
    } else if (!m_results.empty()) {
        // What finished before a stop is kept; the directories not reached are Unknown and stay due.
        std::string error;
        std::filesystem::path movedAside;
        // movedAside is checked whether or not recording succeeded; a non-empty path gets its own
        // notice.
        if (!RecordListingResultsInFile(m_files.history, m_profile, m_results, m_clock(), error, &movedAside)) {
            Tell("The scheduled listing check could not be recorded in the history", error);
        }
        if (!movedAside.empty()) {
            Tell("The submission history was damaged", DamagedHistoryNotice(movedAside));
        }
        if (m_recorded) {
            m_recorded();
        }
    }
    if (m_changed) {
        m_changed();
    }
}

void ListingScheduler::Tell(const std::string& primary, const std::string& secondary) {
    m_messages.ShowDetailed(primary, secondary, "Check Listings", MessageIcon::Warning);
}

} // namespace vantorel
