/*
 * Fills the TableWindow base with history rows. The constructor adds the profile, outcome and
 * directory filters, the evidence button and the chart. SetRows stores the rows and rebuilds the
 * profile choices, and WriteRow gives each row's cells with a sortable time key. RowsShown
 * rebuilds the chart from ShownIndices, and WriteCsv exports ShownRows, so the chart and the
 * export count the same rows as the table. The rows live in m_rows and the base refers to them by
 * index.
 */
#include "history/HistoryWindow.h"

#include "history/HistoryExport.h"
#include "history/HistoryWeeks.h"

#include <cstdint>
#include <set>
#include <utility>

namespace vantorel {
namespace {

constexpr const char* kAll = "";

// The outcomes a row can show, in the filter's order.
const char* const kOutcomes[] = {"sent",           kSentDateUnknown,   "not confirmed", "abandoned",
                                 "marked by hand", "unmarked by hand", "live"};

enum Column : std::size_t { kDate, kProfile, kDirectory, kOutcome, kAddress, kDetails };

// The date sorts by the time: unknown dates first. The summary counts the rows shown.
const TableDescription kTable{
    "Submission History",
    900,
    480,
    {{"Date", true}, {"Profile"}, {"Directory"}, {"Outcome"}, {"Address"}, {"Details"}},
    kDirectory,
    {"_Export…", "Export Submission History", "submission-history.csv", "The history could not be exported"},
    true};

Glib::ustring Shown(const std::string& bytes) {
    return Glib::ustring(ValidUtf8(bytes));
}

} // namespace

HistoryWindow::HistoryWindow(Gtk::Window& parent, std::filesystem::path dataFolder, ActivateHandler onActivate,
                             WallClock clock)
    : TableWindow(parent, std::move(dataFolder), kTable, std::move(onActivate)), m_clock(std::move(clock)) {
    m_profileFilter = &AddChoiceFilter("_Profile:", kProfile, kAll, "All profiles", {});
    m_outcomeFilter = &AddChoiceFilter("_Outcome:", kOutcome, kAll, "All outcomes",
                                       std::vector<Glib::ustring>(std::begin(kOutcomes), std::end(kOutcomes)));
    m_directoryFilter = &AddTextFilter("_Directory:", kDirectory, "part of the name");
    // The button hands over the selected row's index into m_rows; with no handler set, a press
    // does nothing.
    m_evidenceButton = &AddRowButton("Open E_vidence", [this](std::size_t row) {
        if (m_onEvidence) {
            m_onEvidence(m_rows[row]);
        }
    });
    AddAboveTable(m_chart);
}

void HistoryWindow::RowsShown() {
    m_chart.SetWeeks(HistoryWeeks(m_rows, ShownIndices(), m_clock()));
}

void HistoryWindow::SetRows(std::vector<HistoryRow> rows, const std::vector<std::string>& profileNames,
                            const std::string& note) {
    m_rows = std::move(rows);
    // The profile filter offers every profile that has a row.
    std::set<std::string> profiles(profileNames.begin(), profileNames.end());
    const std::string* lastProfile = nullptr;
    // A profile is inserted only when it differs from the previous row's, which skips runs of one
    // profile, and the set drops the remaining repeats. For rows A, A, B, A the choices are A and
    // B plus the named profiles, in the set's byte order.
    for (const HistoryRow& shown : m_rows) {
        if (lastProfile == nullptr || *lastProfile != shown.profile) {
            profiles.insert(shown.profile);
            lastProfile = &shown.profile;
        }
    }
    std::vector<Glib::ustring> choices;
    for (const std::string& profile : profiles) {
        choices.push_back(Shown(profile));
    }
    SetChoices(*m_profileFilter, choices);
    SetNote(note);
    ShowRows(m_rows.size());
}

void HistoryWindow::WriteRow(std::size_t row, RowCells& cells) const {
    const HistoryRow& shown = m_rows[row];
    // INT64_MIN is below every real time, so rows with no time sort before all dated ones.
    cells.Key(kDate, shown.time ? *shown.time : INT64_MIN);
    cells.Text(kDate, shown.time ? std::string_view(m_dates.Format(*shown.time)) : "date unknown");
    cells.Text(kProfile, shown.profile);
    cells.Text(kDirectory, shown.directory);
    cells.Text(kOutcome, shown.outcome);
    cells.Text(kAddress, shown.address);
    cells.Text(kDetails, shown.details);
}

void HistoryWindow::SetProfileFilter(const std::string& profile) {
    // The profile goes through Shown, as the choices do in SetRows, so a name with invalid UTF-8
    // still matches its choice.
    m_profileFilter->set_active_id(Shown(profile));
}

void HistoryWindow::SetOutcomeFilter(const std::string& outcome) {
    m_outcomeFilter->set_active_id(outcome);
}

void HistoryWindow::SetDirectoryFilter(const std::string& text) {
    m_directoryFilter->set_text(Shown(text));
}

std::vector<HistoryRow> HistoryWindow::ShownRows() const {
    std::vector<HistoryRow> rows;
    // Copies the rows in the order of ShownIndices, which is what WriteCsv exports.
    for (std::size_t row : ShownIndices()) {
        rows.push_back(m_rows[row]);
    }
    return rows;
}

bool HistoryWindow::WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                             std::string& error) const {
    return WriteHistoryCsvFile(path, ShownRows(), dataFolder, error);
}

} // namespace vantorel
