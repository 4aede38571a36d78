/*
 * Shows submission page check results in a TableWindow. The table has one row per PageCheckResult,
 * with a status filter and a count for each status in kStatuses' order. TableWindow asks WriteRow
 * for each row's cells and DirectoryOf when a row is activated. The filter and ShownDirectories
 * work through the base class's shown indices, while the CSV export always writes every result.
 */
#include "checks/PageCheckResultsWindow.h"

namespace vantorel {
namespace {

// The order of the statuses in the filter and in the status counts.
constexpr PageStatus kStatuses[] = {PageStatus::Ok, PageStatus::FieldsMissing, PageStatus::NoForm, PageStatus::Dead};

// Indices of the columns in kTable's column list; the two must stay in the same order.
enum Column : std::size_t { kStatus, kDirectory, kDetails, kAddress };

// The status sorts by its rank: worst last.
const TableDescription kTable{
    "Submission Page Check",
    820,
    420,
    {{"Status", true}, {"Directory"}, {"Details"}, {"Address"}},
    kDirectory,
    {"_Export CSV…", "Export Check Results", "submission-pages.csv", "The results could not be exported"}};

} // namespace

PageCheckResultsWindow::PageCheckResultsWindow(Gtk::Window& parent, std::filesystem::path dataFolder,
                                               std::vector<PageCheckResult> results,
                                               ActivateHandler onActivate)
    : TableWindow(parent, std::move(dataFolder), kTable, std::move(onActivate)), m_results(std::move(results)) {
    // AddStatusFilter gives back the combo it makes; its ids are the PageStatusName strings, plus
    // "all", which SetStatusFilter depends on.
    m_filter = &AddStatusFilter(kStatus, CountStatuses(m_results, kStatuses, &PageStatusName));
    ShowRows(m_results.size());
}

void PageCheckResultsWindow::WriteRow(std::size_t row, RowCells& cells) const {
    const PageCheckResult& result = m_results[row];
    cells.Text(kStatus, PageStatusName(result.status));
    // The sort key is the enum's numeric value, while the cell shows its name.
    cells.Key(kStatus, static_cast<int>(result.status));
    cells.Text(kDirectory, result.directory);
    cells.Text(kDetails, PageCheckSummary(result));
    cells.Text(kAddress, result.address);
}

void PageCheckResultsWindow::SetStatusFilter(std::optional<PageStatus> status) {
    // "all" selects the entry that shows every row; any other status is selected by its name.
    m_filter->set_active_id(status ? PageStatusName(*status) : "all");
}

std::vector<std::string> PageCheckResultsWindow::ShownDirectories() const {
    std::vector<std::string> names;
    // ShownIndices gives rows in the order the table shows them, filtered and sorted, so the names
    // follow that order.
    for (std::size_t row : ShownIndices()) {
        names.push_back(m_results[row].directory);
    }
    return names;
}

bool PageCheckResultsWindow::WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                                      std::string& error) const {
    // Writes from m_results directly, so neither the filter nor the sort affects the file.
    return WritePageChecksCsv(path, m_results, dataFolder, error);
}

} // namespace vantorel
