/*
 * Fills the Status window from StatusTables: the Statuses page through TableWindow's row
 * callbacks, the Yield page through a ListStore of its own. SetTables stores the tables, writes
 * the summary and note, asks the base for one row per status and marks the yield stale. The yield
 * store is rebuilt at once only when its tab is shown, and otherwise on the next switch to it.
 * Each cell gets a display text and, where set, a numeric key, so sorting follows ranks, ages and
 * times instead of the text.
 */
#include "report/StatusWindow.h"

#include "platform/ReplacementFile.h"

#include <limits>

namespace vantorel {
namespace {

// The enum follows kTable's column order, so kStatus is 0 and kAddress 5.
enum Column : std::size_t { kStatus, kDirectory, kDetails, kSent, kLive, kAddress };

// This order gives each state's rank, Live 0 to NotSent 4, and the order of the Show filter's
// choices.
constexpr DirectoryState kStates[] = {DirectoryState::Live, DirectoryState::Pending, DirectoryState::Lost,
                                      DirectoryState::LikelyRejected, DirectoryState::NotSent};

// The status sorts by its rank (live first), the dates by the time.
const TableDescription kTable{
    "Status",
    900,
    480,
    {{"Status", true}, {"Directory"}, {"Details", true}, {"Sent", true}, {"Live since", true}, {"Listing page"}},
    kDirectory,
    {"_Export CSV…", "Export Status", "status.csv", "The statuses could not be exported"},
    false,
    "Directory statuses"};

const char* const kYieldTitles[] = {"Directory",       "Submissions",         "Live",
                                    "Acceptance rate", "Median days to live", "Still live"};

// A state missing from kStates gets rank 0 and sorts with Live.
int Rank(DirectoryState state) {
    for (int i = 0; i < static_cast<int>(std::size(kStates)); ++i) {
        if (kStates[i] == state) {
            return i;
        }
    }
    return 0;
}

std::string Days(const std::optional<double>& days) {
    if (!days) {
        return {};
    }
    // std::to_string prints six decimals, so 0.0 becomes "0.000000", then "0." and finally "0".
    std::string text = std::to_string(*days);
    // "12.500000" → "12.5"; "12.000000" → "12".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

} // namespace

// The index column comes first, then the texts, then the keys; this append order fixes each
// column's place in the store.
StatusWindow::YieldColumns::YieldColumns() {
    add(index);
    for (auto& text : texts) {
        add(text);
    }
    for (auto& key : keys) {
        add(key);
    }
}

StatusWindow::StatusWindow(Gtk::Window& parent, std::filesystem::path dataFolder, ActivateHandler onActivate)
    : TableWindow(parent, std::move(dataFolder), kTable, onActivate), m_onActivate(std::move(onActivate)) {
    std::vector<Glib::ustring> names;
    for (DirectoryState state : kStates) {
        names.emplace_back(DirectoryStateName(state));
    }
    // The choice ids are the state names plus "all", which SetStatusFilter relies on.
    m_filter = &AddChoiceFilter("_Show:", kStatus, "all", "All directories", names);
    AddTextFilter("_Name:", kDirectory, "Part of the name");
    m_evidenceButton = &AddRowButton("Open E_vidence", [this](std::size_t row) {
        if (m_onEvidence) {
            // The row number is a position in m_tables.statuses, since ShowRows is given their
            // count.
            m_onEvidence(m_tables.statuses[row].directory);
        }
    });

    for (std::size_t column = 0; column < std::size(kYieldTitles); ++column) {
        const int count = m_yieldView.append_column(kYieldTitles[column], m_yieldColumns.texts[column]);
        Gtk::TreeViewColumn* added = m_yieldView.get_column(count - 1);
        // Directory sorts by its text, the others by their number keys, so 10 submissions sorts
        // after 9 rather than before it.
        added->set_sort_column(column == 0 ? m_yieldColumns.texts[0].index() : m_yieldColumns.keys[column].index());
        added->set_resizable(true);
    }
    m_yieldView.set_search_column(m_yieldColumns.texts[0]);
    m_yieldView.get_accessible()->set_name("Directory yield");
    m_yieldView.signal_row_activated().connect(
        [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) { OnYieldActivated(path); });
    m_yieldScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    m_yieldScroller.set_shadow_type(Gtk::SHADOW_IN);
    m_yieldScroller.set_border_width(6);
    m_yieldScroller.add(m_yieldView);
    AddPage("_Statuses", "_Yield", m_yieldScroller);
    // The Yield tab's rows are made when it is first shown after new tables.
    Pages().signal_switch_page().connect([this](Gtk::Widget* page, guint) {
        if (page == &m_yieldScroller && m_yieldStale) {
            ShowYield();
        }
    });
    // An empty store is set at once, so the view has a model before any tables arrive.
    ShowYield();
}

void StatusWindow::SetTables(const std::string& profile, StatusTables tables, const std::string& note) {
    m_tables = std::move(tables);
    set_title("Status: " + profile);
    const StatusCounts counts = vantorel::CountStatuses(m_tables.statuses);
    // The not-sent count is what remains after the sent ones: 12 statuses with 9 sent gives 3.
    const int notSent = static_cast<int>(m_tables.statuses.size()) - counts.sent;
    SetSummary(std::to_string(counts.live) + " live, " + std::to_string(counts.pending) + " pending, " +
               std::to_string(counts.lost) + " lost, " + std::to_string(counts.likelyRejected) + " likely rejected, " +
               std::to_string(notSent) + " not sent");
    SetNote(note);
    ShowRows(m_tables.statuses.size());
    // With the flag set, a later switch to the Yield tab rebuilds it when it is not rebuilt here.
    m_yieldStale = true;
    if (Pages().get_current_page() == Pages().page_num(m_yieldScroller)) {
        ShowYield();
    }
}

void StatusWindow::WriteRow(std::size_t row, RowCells& cells) const {
    const DirectoryStatus& status = m_tables.statuses[row];
    cells.Text(kStatus, DirectoryStateName(status.state));
    cells.Key(kStatus, Rank(status.state));
    cells.Text(kDirectory, status.directory);
    cells.Text(kDetails, StatusDetails(status));
    // The age sorts a pending row; the others by their status's rank.
    cells.Key(kDetails, status.ageDays ? *status.ageDays : -1);
    if (status.sent) {
        cells.Text(kSent, FormatDay(m_days.Day(*status.sent)));
        cells.Key(kSent, *status.sent);
    } else if (status.IsSent()) {
        cells.Text(kSent, "unknown");
    }
    // A live date is shown only for a sent directory.
    if (status.firstLive && status.IsSent()) {
        cells.Text(kLive, FormatDay(m_days.Day(*status.firstLive)));
        cells.Key(kLive, *status.firstLive);
    }
    // The listing page is shown only when WasLive() holds.
    if (status.WasLive()) {
        cells.Text(kAddress, status.listingAddress);
    }
}

void StatusWindow::ShowYield() {
    m_yieldStale = false;
    // A new store, filled before the view watches it; the sort order stays.
    int sortColumn = Gtk::TreeSortable::DEFAULT_UNSORTED_COLUMN_ID;
    Gtk::SortType order = Gtk::SORT_ASCENDING;
    // The sort column and order are read from the model being replaced; with no model, or none
    // sorted, the new store stays unsorted.
    if (auto shown = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(m_yieldView.get_model())) {
        shown->get_sort_column_id(sortColumn, order);
    }
    Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(m_yieldColumns);
    constexpr double kNone = -std::numeric_limits<double>::infinity(); // an empty cell sorts first
    for (std::size_t i = 0; i < m_tables.yield.size(); ++i) {
        const DirectoryYield& yield = m_tables.yield[i];
        Gtk::TreeModel::Row row = *store->append();
        // The index column keeps each row's position in m_tables.yield, which OnYieldActivated
        // needs once a sort has moved the rows.
        row[m_yieldColumns.index] = static_cast<int>(i);
        row[m_yieldColumns.texts[0]] = ValidUtf8(yield.directory);
        row[m_yieldColumns.texts[1]] = std::to_string(yield.submissions);
        row[m_yieldColumns.keys[1]] = yield.submissions;
        row[m_yieldColumns.texts[2]] = std::to_string(yield.live);
        row[m_yieldColumns.keys[2]] = yield.live;
        row[m_yieldColumns.texts[3]] = FormatShare(yield.acceptanceRate);
        row[m_yieldColumns.keys[3]] = yield.acceptanceRate.value_or(kNone);
        row[m_yieldColumns.texts[4]] = Days(yield.medianDaysToLive);
        row[m_yieldColumns.keys[4]] = yield.medianDaysToLive.value_or(kNone);
        row[m_yieldColumns.texts[5]] = FormatShare(yield.stillLiveShare);
        row[m_yieldColumns.keys[5]] = yield.stillLiveShare.value_or(kNone);
    }
    if (sortColumn != Gtk::TreeSortable::DEFAULT_UNSORTED_COLUMN_ID) {
        store->set_sort_column(sortColumn, order);
    }
    m_yieldView.set_model(store);
}

void StatusWindow::OnYieldActivated(const Gtk::TreeModel::Path& path) {
    const Gtk::TreeModel::iterator it = m_yieldView.get_model()->get_iter(path);
    if (it && m_onActivate) {
        // The path points into the sorted store, so the row's own index, not the path, picks the
        // yield entry.
        m_onActivate(m_tables.yield[static_cast<std::size_t>((*it)[m_yieldColumns.index])].directory);
    }
}

void StatusWindow::SetStatusFilter(std::optional<DirectoryState> state) {
    // nullopt selects "all".
    m_filter->set_active_id(state ? DirectoryStateName(*state) : "all");
}

bool StatusWindow::WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                            std::string& error) const {
    // Every status is written, whatever the filters hide.
    return WriteExportFile(path, FormatStatusCsv(m_tables.statuses), dataFolder, error);
}

} // namespace vantorel
