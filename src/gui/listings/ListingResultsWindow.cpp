/*
 * Fills a TableWindow with one row per ListingResult. WriteRow gives each column's text and, for
 * the status, an integer sort key. The constructor adds a status filter built from the counts of
 * each status and shows every row. SetStatusFilter selects a filter entry by id, and WriteCsv
 * exports all results whatever the filter shows.
 */
#include "listings/ListingResultsWindow.h"

#include "history/HistoryExport.h"

namespace vantorel {
namespace {

// The statuses counted for the filter, in this order.
constexpr ListingStatus kStatuses[] = {ListingStatus::Live, ListingStatus::NotFound, ListingStatus::Unknown};

// These indices must follow the order of the columns listed in kTable, since cells are written by
// index.
enum Column : std::size_t { kStatus, kDirectory, kRel, kRobots, kAddress, kDetails };

// The status sorts by its rank: live first.
const TableDescription kTable{
    "Listing Check",
    900,
    420,
    {{"Status", true}, {"Directory"}, {"Links"}, {"Page robots"}, {"Listing address"}, {"Details"}},
    kDirectory,
    {"_Export CSV…", "Export Listing Check", "listings.csv", "The results could not be exported"},
    false,
    "Listing check results"};

// Both flags give "noindex, nofollow", only nofollow gives "nofollow", and neither gives an empty
// cell.
std::string Robots(const ListingResult& result) {
    if (result.noindex && result.nofollow) {
        return "noindex, nofollow";
    }
    return result.noindex ? "noindex" : result.nofollow ? "nofollow" : "";
}

} // namespace

ListingResultsWindow::ListingResultsWindow(Gtk::Window& parent, std::filesystem::path dataFolder,
                                           std::vector<ListingResult> results,
                                           ActivateHandler onActivate)
    : TableWindow(parent, std::move(dataFolder), kTable, std::move(onActivate)), m_results(std::move(results)) {
    // The pointer to the filter combo is kept so SetStatusFilter can change its selection later.
    m_filter = &AddStatusFilter(kStatus, CountStatuses(m_results, kStatuses, &ListingStatusName));
    ShowRows(m_results.size());
}

void ListingResultsWindow::WriteRow(std::size_t row, RowCells& cells) const {
    const ListingResult& result = m_results[row];
    cells.Text(kStatus, ListingStatusName(result.status));
    // The key is the enum's integer value, so sorting does not depend on the shown name.
    cells.Key(kStatus, static_cast<int>(result.status));
    cells.Text(kDirectory, result.directory);
    cells.Text(kRel, ListingRels(result));
    cells.Text(kRobots, Robots(result));
    cells.Text(kAddress, result.listingAddress);
    cells.Text(kDetails, ListingSummary(result));
}

void ListingResultsWindow::SetStatusFilter(std::optional<ListingStatus> status) {
    // Selects the entry whose id is the status name, or "all" when no status is given.
    m_filter->set_active_id(status ? ListingStatusName(*status) : "all");
}

bool ListingResultsWindow::WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                                    std::string& error) const {
    // Formats m_results rather than the shown rows, so rows hidden by the filter are exported too.
    return WriteExportFile(path, FormatListingsCsv(m_results), dataFolder, error);
}

} // namespace vantorel
