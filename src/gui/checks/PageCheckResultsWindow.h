#pragma once

#include "checks/PageCheck.h"
#include "widgets/TableWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// The results of a submission page check: one sortable row per directory
// (status, directory, details, address), a filter by status, the count of
// each status, and CSV export of every result. Activating a row opens its
// directory.
class PageCheckResultsWindow : public TableWindow {
public:
    PageCheckResultsWindow(Gtk::Window& parent, std::filesystem::path dataFolder, std::vector<PageCheckResult> results,
                           ActivateHandler onActivate);

    // Shows only the rows of this status; none: every row.
    void SetStatusFilter(std::optional<PageStatus> status);
    // Writes the CSV of every result (whatever the filter shows) to the file;
    // false with error when it could not be written.
    bool WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                  std::string& error) const override;

    Gtk::ComboBoxText& Filter() { return *m_filter; }
    // The directory names in the rows as shown, top to bottom.
    std::vector<std::string> ShownDirectories() const;

private:
    void WriteRow(std::size_t row, RowCells& cells) const override;
    std::string DirectoryOf(std::size_t row) const override { return m_results[row].directory; }

    std::vector<PageCheckResult> m_results;
    Gtk::ComboBoxText* m_filter;
};

} // namespace vantorel
