#pragma once

#include "import/DirectoryImport.h"
#include "widgets/TableWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// The results of an import: one sortable row per address of the list
// (outcome, directory, address, details), a filter by outcome, the count of
// each outcome, and CSV export of every result. Activating a row opens its
// directory: the one added, or the one already known.
class ImportResultsWindow : public TableWindow {
public:
    // notes: what the user should know of the list and the import as a whole
    // (lines left out, a damaged families file), shown above the table.
    ImportResultsWindow(Gtk::Window& parent, std::filesystem::path dataFolder, std::vector<ImportResult> results,
                        const std::vector<std::string>& notes, ActivateHandler onActivate);

    // Shows only the rows of this outcome; none: every row.
    void SetOutcomeFilter(std::optional<ImportOutcome> outcome);
    // Writes the CSV of every result (whatever the filter shows) to the file;
    // false with error when it could not be written.
    bool WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                  std::string& error) const override;

    const std::vector<ImportResult>& Results() const { return m_results; }
    Gtk::ComboBoxText& Filter() { return *m_filter; }

private:
    void WriteRow(std::size_t row, RowCells& cells) const override;
    std::string DirectoryOf(std::size_t row) const override { return m_results[row].directory; }

    std::vector<ImportResult> m_results;
    Gtk::ComboBoxText* m_filter;
};

} // namespace vantorel
