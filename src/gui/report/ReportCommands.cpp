/*
 * Serves the Status window, the client report, the list's tooltip statuses and the acceptance-rate
 * order from one cached StatusTables. CurrentTables rebuilds the tables only when the profile, the
 * session's counts, the number of entries or the day differs from m_made. Refresh and the
 * recorder's handler clear m_made, so the next read rebuilds. The windows are made on first use
 * and kept, while the report is made afresh on each OpenReport.
 */
#include "report/ReportCommands.h"

#include "automation/DirectoryListEntry.h"
#include "report/ClientReport.h"
#include "report/EvidenceThumbnails.h"

namespace vantorel {

ReportCommands::ReportCommands(Gtk::Window& parent, HistoryRecorder& history, const SubmissionSession& session,
                               UserMessages& messages, StatusWindow::ActivateHandler openDirectory, WallClock clock)
    : m_parent(parent), m_history(history), m_session(session), m_messages(messages),
      m_openDirectory(std::move(openDirectory)), m_clock(std::move(clock)) {
    // Every record the recorder makes clears the cache and redraws a visible Status window.
    m_history.AddRecordedHandler([this] { Refresh(); });
}

CommandTable ReportCommands::Commands() {
    // The third entry is a check item: its action is empty and its toggle handler sets m_byRate.
    return {
        {"_Directories", "Stat_us", "<Control><Shift>s", true, [this] { OpenStatus(); }},
        {"_Directories", "Re_port…", "<Control><Shift>r", true, [this] { OpenReport(); }},
        {"_Directories",
         "_Order Next Unsent by Acceptance Rate",
         "<Control><Shift>o",
         true,
         {},
         [this](bool active) { SetByAcceptanceRate(active); }},
    };
}

void ReportCommands::Refresh() {
    // The cache is dropped even with no window shown, so the tooltips and the Next Unsent order
    // also see the new history.
    m_made.reset();
    if (m_window && m_window->get_visible() && m_session.HaveProfile()) {
        const StatusTables& tables = CurrentTables();
        m_window->SetTables(m_session.CurrentProfile().m_strName, tables, m_note);
    }
}

void ReportCommands::OnTick() {
    // A clock of 19000 days plus 5 seconds gives day 19000. The rebuild comes on the first tick of
    // day 19001, and only if the tables were made and the window is shown.
    if (m_made && m_window && m_window->get_visible() && m_clock() / kSecondsPerDay != m_made->day) {
        Refresh();
    }
}

std::vector<std::string> ReportCommands::DirectoryNames() const {
    // Names stay in entry order, so position i is the list's row i.
    std::vector<std::string> names;
    names.reserve(m_session.DirectoryEntries().size());
    for (const std::string& entry : m_session.DirectoryEntries()) {
        names.push_back(DirectoryNameOfEntry(entry));
    }
    return names;
}

const StatusTables& ReportCommands::CurrentTables() {
    const std::string& profile = m_session.CurrentProfile().m_strName;
    const DirectoryCounts counts = m_session.Counts();
    const std::size_t entries = m_session.DirectoryEntries().size();
    const std::int64_t now = m_clock();
    const std::int64_t day = now / kSecondsPerDay;
    // All four keys must match, so a send that changes the counts, an added entry or a new day
    // each forces a rebuild.
    if (m_made && m_made->profile == profile && m_made->counts == counts && m_made->entries == entries &&
        m_made->day == day) {
        return m_tables;
    }
    m_note.clear();
    std::string error;
    // On failure the note carries the error for the window, and the tables are still indexed and
    // cached below.
    if (!ReadStatusTables(m_history.Store(), DirectoryNames(), m_session.Profiles(), profile, now, m_tables, error)) {
        m_note = error + " The statuses come from the sent marks alone.";
    } else if (!m_history.NotStarted() && !m_history.Store().IsOpen()) {
        m_note = "The submission history could not be opened: the statuses come from the sent marks alone.";
    }
    m_statusIndex.clear();
    for (std::size_t i = 0; i < m_tables.statuses.size(); ++i) {
        // When two statuses share a directory name, emplace keeps the first.
        m_statusIndex.emplace(m_tables.statuses[i].directory, i);
    }
    // m_made is set only after the index is rebuilt, so a cache hit always finds m_statusIndex
    // matching m_tables.
    m_made = Made{profile, counts, entries, day};
    return m_tables;
}

std::string ReportCommands::StatusOfEntry(int row) {
    const std::vector<std::string>& entries = m_session.DirectoryEntries();
    if (!m_session.HaveProfile() || row < 0 || static_cast<std::size_t>(row) >= entries.size()) {
        return {};
    }
    // The tables are fetched before the lookup because CurrentTables may rebuild m_statusIndex.
    const StatusTables& tables = CurrentTables();
    const auto found = m_statusIndex.find(DirectoryNameOfEntry(entries[static_cast<std::size_t>(row)]));
    return found == m_statusIndex.end() ? std::string() : DescribeStatus(tables.statuses[found->second]);
}

std::optional<std::vector<std::size_t>> ReportCommands::UnsentOrder() {
    if (!m_byRate || !m_session.HaveProfile()) {
        return std::nullopt;
    }
    return OrderByAcceptanceRate(DirectoryNames(), CurrentTables().yield);
}

void ReportCommands::OpenStatus() {
    if (!m_session.HaveProfile()) {
        m_messages.Show("Choose a profile first.\n\nThe statuses are the current profile's.", "Status",
                        MessageIcon::Information);
        return;
    }
    if (!m_window) {
        // Made on first open and kept; while it is hidden, Refresh and OnTick leave it alone.
        m_window = std::make_unique<StatusWindow>(m_parent, m_session.Paths().folder, m_openDirectory);
        m_window->SetEvidenceHandler([this](const std::string& directory) {
            // The profile is read when the button is pressed, not when the handler was set.
            EvidenceWindow::Open(m_evidence, *m_window, m_session.Paths().evidence, m_session.CurrentProfile().m_strName,
                                 directory);
        });
    }
    m_made.reset(); // the window shows what the history holds now
    m_window->SetTables(m_session.CurrentProfile().m_strName, CurrentTables(), m_note);
    m_window->present();
}

void ReportCommands::OpenReport() {
    if (!m_session.HaveProfile()) {
        m_messages.Show("Choose a profile first.\n\nThe report is the current profile's.", "Report",
                        MessageIcon::Information);
        return;
    }
    const DataPaths& paths = m_session.Paths();
    const std::string profile = m_session.CurrentProfile().m_strName;
    ClientReportInput input;
    std::vector<std::string> warnings;
    std::string error;
    // Each call rebuilds the report at the current time from the history, the state file and both
    // databases.
    if (!MakeClientReport(paths.history, paths.stateFile, {paths.database, paths.ownDatabase}, profile, m_clock(),
                          input, warnings, error)) {
        m_messages.ShowDetailed("The report could not be made.", error, "Report", MessageIcon::Error);
        return;
    }
    if (!m_report) {
        m_report = std::make_unique<ReportWindow>(
            m_parent, m_session.Paths().web, [this](const std::filesystem::path& file, std::string& failure) {
                // The handler writes m_report->Html(), the page last shown, so the saved file
                // matches what is on screen.
                return WriteClientReportFile(file, m_report->Html(), m_session.Paths().folder, failure);
            });
        // Toggling "With evidence" reruns OpenReport, so the report is made again with or without
        // the pictures.
        m_report->SetEvidenceHandler([this] { OpenReport(); });
    }
    if (m_report->WithEvidence()) {
        input.evidence = EvidenceThumbnails(paths.evidence, profile, input.statuses);
    }
    m_report->ShowReport(profile, FormatClientReport(input));
    m_report->present();
    // A database that could not be read left its directories out; the user hears why.
    if (!warnings.empty()) {
        std::string detail;
        for (const std::string& warning : warnings) {
            // Warnings are joined one per line: "a" and "b" become "a\nb".
            detail += (detail.empty() ? "" : "\n") + warning;
        }
        m_messages.ShowDetailed("Some directories are left out of the report.", detail, "Report",
                                MessageIcon::Warning);
    }
}

} // namespace vantorel
