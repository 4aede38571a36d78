#pragma once

#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/EvidenceWindow.h"
#include "history/HistoryRecorder.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "report/ReportWindow.h"
#include "report/StatusWindow.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// What became of each submission, from the history: the Status window, the
// client's report, the status in the list's tooltips, and Next Unsent's order
// by acceptance rate. Nothing of it is stored apart from the history and the
// sent marks.
class ReportCommands {
public:
    // A row of the Status window opens its directory through openDirectory.
    // clock gives the time the ages are measured to and the report's date.
    ReportCommands(Gtk::Window& parent, HistoryRecorder& history, const SubmissionSession& session,
                   UserMessages& messages, StatusWindow::ActivateHandler openDirectory,
                   WallClock clock = SystemWallClock());

    CommandTable Commands();

    // The history changed outside the recorder's sight (a listing check): the
    // statuses are made again, and the Status window, when shown, shows them.
    void Refresh();
    // Each timer tick: a Status window left open over midnight shows the new day's ages.
    void OnTick();

    // The status of the directory of the list's entry at row for the current
    // profile, as the Status window describes it ("pending, 12 days"); "" when
    // no profile is current or there is no such entry.
    std::string StatusOfEntry(int row);

    // The order Next Unsent takes the list's entries in: by acceptance rate
    // when the menu's check item is on; none (the list's order) when it is off.
    std::optional<std::vector<std::size_t>> UnsentOrder();
    bool ByAcceptanceRate() const { return m_byRate; }
    void SetByAcceptanceRate(bool byRate) { m_byRate = byRate; }

    // The Status window, once it has been opened.
    StatusWindow* Window() { return m_window.get(); }
    // The evidence pictures' window, once a row's evidence has been opened.
    EvidenceWindow* Evidence() { return m_evidence.get(); }
    // The report's window, once it has been opened.
    ReportWindow* Report() { return m_report.get(); }

private:
    void OpenStatus();
    // Makes the current profile's report as the command line's --report makes
    // it and shows it in its window.
    void OpenReport();
    // The tables of the current profile, made again when the history, the
    // profile or its marks changed since they were made.
    const StatusTables& CurrentTables();
    std::vector<std::string> DirectoryNames() const;

    Gtk::Window& m_parent;
    HistoryRecorder& m_history;
    const SubmissionSession& m_session;
    UserMessages& m_messages;
    StatusWindow::ActivateHandler m_openDirectory;
    WallClock m_clock;
    bool m_byRate = false;

    // What the tables were made for; stale when the history changed since,
    // or a new day makes the pending ones a day older.
    struct Made {
        std::string profile;
        DirectoryCounts counts;
        std::size_t entries = 0;
        std::int64_t day = 0;
    };
    std::optional<Made> m_made;
    StatusTables m_tables;
    std::string m_note;                                         // why the history could not be read, when it could not
    std::unordered_map<std::string, std::size_t> m_statusIndex; // directory → its status in m_tables
    std::unique_ptr<StatusWindow> m_window;                     // made when first opened
    std::unique_ptr<EvidenceWindow> m_evidence; // a row's evidence pictures, made when first asked for
    std::unique_ptr<ReportWindow> m_report;                     // made when first opened
};

} // namespace vantorel
