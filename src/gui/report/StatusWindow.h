#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <optional>
#include <string>
#include <vector>

#include "history/HistoryReport.h"
#include "report/StatusTables.h"
#include "widgets/TableWindow.h"

namespace vantorel {

// What became of each submission: the first tab holds one row per directory
// with its status for the current profile (a filter by status and one by
// name, the count of each status, CSV export); the Yield tab each directory's
// figures over every profile. Activating a row of either opens its directory.
class StatusWindow : public TableWindow {
public:
    // An export never writes over dataFolder's own files.
    StatusWindow(Gtk::Window& parent, std::filesystem::path dataFolder, ActivateHandler onActivate);

    // Shows the profile's tables in place of those shown; the filters and the
    // sort orders stay. note says what could not be read (empty: nothing).
    void SetTables(const std::string& profile, StatusTables tables, const std::string& note);

    // Shows only the rows of this state; none: every row.
    void SetStatusFilter(std::optional<DirectoryState> state);

    Gtk::ComboBoxText& Filter() { return *m_filter; }
    Gtk::TreeView& YieldView() { return m_yieldView; }
    using TableWindow::Pages; // the Statuses and Yield tabs
    const StatusTables& Tables() const { return m_tables; }

    // "Open Evidence" hands the selected row's directory to handler, which
    // shows its pictures for the profile shown.
    void SetEvidenceHandler(ActivateHandler handler) { m_onEvidence = std::move(handler); }
    Gtk::Button& EvidenceButton() { return *m_evidenceButton; }

private:
    class YieldColumns : public Gtk::TreeModelColumnRecord {
    public:
        YieldColumns();
        Gtk::TreeModelColumn<int> index; // in the tables' yield
        Gtk::TreeModelColumn<Glib::ustring> texts[6];
        Gtk::TreeModelColumn<double> keys[6];
    };

    // Writes the CSV of every status (whatever the filters show).
    bool WriteCsv(const std::string& path, const std::filesystem::path& dataFolder, std::string& error) const override;
    void WriteRow(std::size_t row, RowCells& cells) const override;
    std::string DirectoryOf(std::size_t row) const override { return m_tables.statuses[row].directory; }
    void ShowYield();
    void OnYieldActivated(const Gtk::TreeModel::Path& path);

    ActivateHandler m_onActivate;
    ActivateHandler m_onEvidence;
    Gtk::Button* m_evidenceButton;
    StatusTables m_tables;
    Gtk::ComboBoxText* m_filter;
    YieldColumns m_yieldColumns;
    Gtk::TreeView m_yieldView;
    Gtk::ScrolledWindow m_yieldScroller;
    bool m_yieldStale = false;         // the tables changed since the Yield tab's rows were made
    mutable LocalTimeFormatter m_days; // the dates of WriteRow
};

} // namespace vantorel
