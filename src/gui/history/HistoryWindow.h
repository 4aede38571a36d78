#pragma once

#include "history/HistoryChart.h"
#include "history/HistoryReport.h"
#include "platform/Clock.h"
#include "widgets/TableWindow.h"

#include <string>
#include <vector>

namespace vantorel {

// The submission history: one sortable row per attempt (date, profile,
// directory, outcome, address, details), and sent marks that no record explains as
// "sent, date unknown"; filters by profile, by outcome and by a part of the
// directory's name; a count of the rows shown; and a CSV export of what the
// table shows. Activating a row opens its directory. Above the table, a chart
// of the submissions and new live listings per week (HistoryWeeks) of the rows
// shown, up to the week of the clock's date: it follows the filters and the
// rows.
class HistoryWindow : public TableWindow {
public:
    HistoryWindow(Gtk::Window& parent, std::filesystem::path dataFolder, ActivateHandler onActivate,
                  WallClock clock = SystemWallClock());

    // Shows these rows (BuildHistoryRows); note, when not empty, says why the
    // history itself could not be read. The profile filter offers the profiles
    // named and those of the rows. The filters stay as they are.
    void SetRows(std::vector<HistoryRow> rows, const std::vector<std::string>& profileNames, const std::string& note);

    // The filters, as the user sets them: an empty text means all.
    void SetProfileFilter(const std::string& profile);
    void SetOutcomeFilter(const std::string& outcome);
    void SetDirectoryFilter(const std::string& text);

    // The rows as shown, top to bottom, and their CSV.
    std::vector<HistoryRow> ShownRows() const;
    // Writes the CSV of the rows shown to the file; false with error when it
    // could not be written.
    bool WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                  std::string& error) const override;

    const Gtk::Label& Count() const { return Summary(); }
    const HistoryChart& Chart() const { return m_chart; }

    // "Open Evidence" hands the selected row to handler, which shows the
    // pictures of its directory and profile. The button can be pressed only
    // while a row is selected.
    using EvidenceHandler = std::function<void(const HistoryRow& row)>;
    void SetEvidenceHandler(EvidenceHandler handler) { m_onEvidence = std::move(handler); }
    Gtk::Button& EvidenceButton() { return *m_evidenceButton; }

private:
    void WriteRow(std::size_t row, RowCells& cells) const override;
    std::string DirectoryOf(std::size_t row) const override { return m_rows[row].directory; }
    void RowsShown() override;

    std::vector<HistoryRow> m_rows;
    mutable LocalTimeFormatter m_dates; // keeps the last day's date while the rows are written
    Gtk::ComboBoxText* m_profileFilter;
    Gtk::ComboBoxText* m_outcomeFilter;
    Gtk::Entry* m_directoryFilter;
    Gtk::Button* m_evidenceButton;
    EvidenceHandler m_onEvidence;
    WallClock m_clock;
    HistoryChart m_chart;
};

} // namespace vantorel
