/*
 * Opens and refreshes the submission history window. Open makes the HistoryWindow once and shows
 * it. ShowRows reads every attempt record from the recorder's store, joins them with the session's
 * profiles into rows and hands them to the window. After each record, the recorder's handler calls
 * Refresh, which reloads only while the window is visible.
 */
#include "history/HistoryCommands.h"

#include "history/HistoryReport.h"

namespace vantorel {

HistoryCommands::HistoryCommands(Gtk::Window& parent, HistoryRecorder& history, const SubmissionSession& session,
                                 HistoryWindow::ActivateHandler openDirectory)
    : m_parent(parent), m_history(history), m_session(session), m_openDirectory(std::move(openDirectory)) {
    m_history.AddRecordedHandler([this] { Refresh(); });
}

CommandTable HistoryCommands::Commands() {
    return {{"_Directories", "_History", "<Control><Shift>h", true, [this] { Open(); }}};
}

// Refresh skips a hidden window, so the rows are read again here before the window is presented.
void HistoryCommands::Open() {
    if (!m_window) {
        m_window = std::make_unique<HistoryWindow>(m_parent, m_session.Paths().folder, m_openDirectory);
        m_window->SetEvidenceHandler([this](const HistoryRow& row) { OpenEvidence(row); });
    }
    ShowRows();
    m_window->present();
}

void HistoryCommands::Refresh() {
    if (m_window && m_window->get_visible()) {
        ShowRows();
    }
}

void HistoryCommands::ShowRows() {
    std::vector<AttemptRecord> records;
    std::string note;
    // A skipped or failed read leaves records empty, so BuildHistoryRows still gives the sent
    // marks and the note says why.
    if (m_history.NotStarted()) {
        // Nothing recorded yet: the sent marks are the whole story.
    } else if (!m_history.Store().IsOpen()) {
        note = "The submission history could not be opened: only the sent marks are shown.";
    } else if (!m_history.Store().ReadAll(records, note)) {
        note += " Only the sent marks are shown.";
    }
    std::vector<std::string> names;
    m_session.Profiles().GetProfileNames(names);
    m_window->SetRows(BuildHistoryRows(records, m_session.Profiles()), names, note);
}

void HistoryCommands::OpenEvidence(const HistoryRow& row) {
    EvidenceWindow::Open(m_evidence, *m_window, m_session.Paths().evidence, row.profile, row.directory);
}

} // namespace vantorel
