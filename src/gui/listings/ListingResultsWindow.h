#pragma once

#include "listings/ListingCheck.h"
#include "widgets/TableWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// The results of a listing check: one sortable row per directory (status,
// directory, links' rel, the page's robots, listing address, details), a
// filter by status, the count of each status, and CSV export of every result.
// Activating a row opens its directory.
class ListingResultsWindow : public TableWindow {
public:
    ListingResultsWindow(Gtk::Window& parent, std::filesystem::path dataFolder, std::vector<ListingResult> results,
                         ActivateHandler onActivate);

    // Shows only the rows of this status; none: every row.
    void SetStatusFilter(std::optional<ListingStatus> status);
    // Writes the CSV of every result (whatever the filter shows) to the file;
    // false with error when it could not be written.
    bool WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                  std::string& error) const override;

    Gtk::ComboBoxText& Filter() { return *m_filter; }
    const Gtk::Label& Counts() const { return Summary(); }
    // The rows as shown, top to bottom: each cell's text, columns in order.
    std::vector<std::vector<std::string>> ShownRows() const { return ShownCells(); }

private:
    void WriteRow(std::size_t row, RowCells& cells) const override;
    std::string DirectoryOf(std::size_t row) const override { return m_results[row].directory; }

    std::vector<ListingResult> m_results;
    Gtk::ComboBoxText* m_filter;
};

} // namespace vantorel
