/*
 * Shows submission history rows in a table that can be filtered by profile, by outcome and by part
 * of the directory name, sorted by any column, exported as CSV, and activated to open a directory.
 * SetRows keeps the rows in m_rows and adds one store row per entry, holding that entry's index
 * into m_rows. The store is wrapped by a filter model whose visible function calls IsShown, and
 * that model by a sort model, which is the one the view shows. Every filter change calls Refilter,
 * which reruns the visible function and updates the count. ShownRows, the export and row
 * activation all read through the sorted model, so they follow what the view shows.
 */
#include "history/CHistoryWindow.h"

#include "history/HistoryExport.h"
#include "widgets/TableWindow.h"

#include <cstdint>
#include <set>
#include <utility>

namespace vantorel {
namespace {

// The id of the "all" entry of both combos; IsShown treats an empty active id as no filter on that
// column.
constexpr const char* kAll = "";

// The outcomes a row can show, in the filter's order.
const char* const kOutcomes[] = {"sent",      kSentDateUnknown, "not confirmed",
                                 "abandoned", "marked by hand", "unmarked by hand", "live"};

// Every text from a row goes through ValidUtf8 before it becomes a Glib::ustring. The same
// conversion builds the cells, the profile combo ids and the values they are compared with, so
// they all match.
Glib::ustring Shown(const std::string& bytes) {
    return Glib::ustring(ValidUtf8(bytes));
}

} // namespace

CHistoryWindow::CHistoryWindow(Gtk::Window& parent, ActivateHandler onActivate) : m_onActivate(std::move(onActivate)) {
    set_title("Submission History");
    set_transient_for(parent);
    set_default_size(900, 480);
    set_border_width(8);

    m_store = Gtk::ListStore::create(m_columns);
    m_filtered = Gtk::TreeModelFilter::create(m_store);
    m_filtered->set_visible_func([this](const Gtk::TreeModel::const_iterator& it) {
        // The index guard keeps a store row whose index falls outside m_rows hidden, so IsShown
        // never reads past the vector's end.
        const int index = (*it)[m_columns.index];
        return index >= 0 && static_cast<std::size_t>(index) < m_rows.size() &&
               IsShown(m_rows[static_cast<std::size_t>(index)]);
    });
    m_sorted = Gtk::TreeModelSort::create(m_filtered);
    m_view.set_model(m_sorted);
    // The Date column shows formatted text but sorts on the hidden sortTime column, so rows are
    // ordered by time, not alphabetically by the text.
    AppendSortableColumn(m_view, "Date", m_columns.date, m_columns.sortTime.index());
    for (const auto& [title, column] : {std::pair{"Profile", &m_columns.profile},
                                        {"Directory", &m_columns.directory},
                                        {"Outcome", &m_columns.outcome},
                                        {"Address", &m_columns.address},
                                        {"Details", &m_columns.details}}) {
        // The other columns each sort on the text they show.
        AppendSortableColumn(m_view, title, *column, column->index());
    }
    // Interactive search in the table matches the directory column.
    m_view.set_search_column(m_columns.directory);
    m_view.signal_row_activated().connect(sigc::mem_fun(*this, &CHistoryWindow::OnRowActivated));

    m_outcomeFilter.append(kAll, "All outcomes");
    for (const char* outcome : kOutcomes) {
        m_outcomeFilter.append(outcome, outcome);
    }
    m_outcomeFilter.set_active_id(kAll);
    m_profileFilter.append(kAll, "All profiles");
    m_profileFilter.set_active_id(kAll);
    // Both combos and the directory entry rerun the filter on every change.
    for (Gtk::ComboBoxText* combo : {&m_profileFilter, &m_outcomeFilter}) {
        combo->signal_changed().connect(sigc::mem_fun(*this, &CHistoryWindow::Refilter));
    }
    m_directoryFilter.set_placeholder_text("part of the name");
    m_directoryFilter.signal_changed().connect(sigc::mem_fun(*this, &CHistoryWindow::Refilter));
    m_profileLabel.set_mnemonic_widget(m_profileFilter);
    m_outcomeLabel.set_mnemonic_widget(m_outcomeFilter);
    m_directoryLabel.set_mnemonic_widget(m_directoryFilter);
    m_exportButton.signal_clicked().connect(sigc::mem_fun(*this, &CHistoryWindow::OnExport));
    // Close only hides the window; whoever owns it keeps it and can show it again.
    m_closeButton.signal_clicked().connect(sigc::mem_fun(*this, &CHistoryWindow::hide));

    LayOutTableWindow(m_layout, m_toolbar,
                      {&m_profileLabel, &m_profileFilter, &m_outcomeLabel, &m_outcomeFilter, &m_directoryLabel,
                       &m_directoryFilter, &m_count},
                      {&m_exportButton, &m_closeButton}, m_scroller, m_view);
    // The note, when there is one, goes between the toolbar and the table.
    m_note.set_line_wrap(true);
    m_note.set_xalign(0);
    m_layout.pack_start(m_note, Gtk::PACK_SHRINK);
    m_layout.reorder_child(m_note, 1);
    add(m_layout);
    show_all_children();
    // show_all_children has also shown the note, so it is hidden again; SetRows shows it only when
    // there is note text.
    m_note.set_visible(false);
    m_view.grab_focus();
}

void CHistoryWindow::SetRows(std::vector<HistoryRow> rows, const std::vector<std::string>& profileNames,
                             const std::string& note) {
    // Every earlier row is replaced. The store is cleared and rebuilt, so each store row's index
    // is its position in the new m_rows.
    m_rows = std::move(rows);
    m_store->clear();
    // The set sorts the profile names and drops duplicates. For example, given names {"b", "a"}
    // and rows of profiles "a" and "c", the combo lists a, b, c after "All profiles".
    std::set<std::string> profiles(profileNames.begin(), profileNames.end());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const HistoryRow& shown = m_rows[i];
        Gtk::TreeModel::Row row = *m_store->append();
        row[m_columns.index] = static_cast<int>(i);
        // A row with no time sorts as INT64_MIN, below every dated row, so "date unknown" rows
        // come first in ascending order.
        row[m_columns.sortTime] = shown.time ? *shown.time : INT64_MIN;
        row[m_columns.date] = shown.time ? FormatLocalTime(shown.time) : std::string("date unknown");
        row[m_columns.profile] = Shown(shown.profile);
        row[m_columns.directory] = Shown(shown.directory);
        row[m_columns.outcome] = Shown(shown.outcome);
        row[m_columns.address] = Shown(shown.address);
        row[m_columns.details] = Shown(shown.details);
        profiles.insert(shown.profile);
    }
    // The profile filter offers every profile that has a row; the choice is kept.
    const Glib::ustring chosen = m_profileFilter.get_active_id();
    m_profileFilter.remove_all();
    m_profileFilter.append(kAll, "All profiles");
    for (const std::string& profile : profiles) {
        m_profileFilter.append(Shown(profile), Shown(profile));
    }
    // If the earlier choice is no longer among the entries, set_active_id fails and the filter
    // returns to all profiles.
    if (!m_profileFilter.set_active_id(chosen)) {
        m_profileFilter.set_active_id(kAll);
    }
    m_note.set_text(note);
    m_note.set_visible(!note.empty());
    // The filter and the count are brought up to date with the new rows.
    Refilter();
}

bool CHistoryWindow::IsShown(const HistoryRow& row) const {
    const Glib::ustring profile = m_profileFilter.get_active_id();
    const Glib::ustring outcome = m_outcomeFilter.get_active_id();
    const Glib::ustring text = m_directoryFilter.get_text();
    // All three filters must pass. The profile is compared after the same Shown conversion that
    // made the combo ids.
    if (!profile.empty() && Shown(row.profile) != profile) {
        return false;
    }
    // The outcome is compared byte for byte with the combo id, which is the kOutcomes string
    // itself.
    if (!outcome.empty() && row.outcome != outcome.raw()) {
        return false;
    }
    // A case-folded substring match, so "Web" matches a directory named "my web list"; an empty
    // entry matches every row.
    return text.empty() || Shown(row.directory).casefold().find(text.casefold()) != Glib::ustring::npos;
}

void CHistoryWindow::Refilter() {
    m_filtered->refilter();
    const std::size_t shown = m_sorted->children().size();
    // The sorted model has the same children as the filtered one, so this counts the visible rows,
    // e.g. "1 row of 4" or "0 rows of 4".
    m_count.set_text(std::to_string(shown) + (shown == 1 ? " row" : " rows") + " of " + std::to_string(m_rows.size()));
}

void CHistoryWindow::SetProfileFilter(const std::string& profile) {
    // The name goes through the same conversion SetRows used for the combo ids, so it matches the
    // entry for that profile.
    m_profileFilter.set_active_id(Shown(profile));
}

void CHistoryWindow::SetOutcomeFilter(const std::string& outcome) {
    m_outcomeFilter.set_active_id(outcome);
}

void CHistoryWindow::SetDirectoryFilter(const std::string& text) {
    m_directoryFilter.set_text(Shown(text));
}

// Copies of the rows in view order, filtered and sorted as the table shows them; the CSV export
// writes exactly these.
std::vector<HistoryRow> CHistoryWindow::ShownRows() const {
    std::vector<HistoryRow> rows;
    for (const Gtk::TreeModel::Row& row : m_sorted->children()) {
        const int index = row[m_columns.index];
        rows.push_back(m_rows[static_cast<std::size_t>(index)]);
    }
    return rows;
}

void CHistoryWindow::OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    // The activated path refers to the sorted model, so the iterator is taken from m_sorted and
    // its index column leads back to m_rows.
    Gtk::TreeModel::iterator it = m_sorted->get_iter(path);
    if (it && m_onActivate) {
        const int index = (*it)[m_columns.index];
        m_onActivate(m_rows[static_cast<std::size_t>(index)].directory);
    }
}

bool CHistoryWindow::ExportCsv(const std::string& path, std::string& error) const {
    // Only the shown rows are exported, in the order shown.
    return WriteExportFile(path, FormatHistoryCsv(ShownRows()), error);
}

void CHistoryWindow::OnExport() {
    // The chooser is given the dialog title, the suggested file name, the error heading and a
    // writer that calls ExportCsv with the chosen path.
    ExportThroughChooser(*this, "Export Submission History", "submission-history.csv",
                         "The history could not be exported",
                         [this](const std::string& path, std::string& error) { return ExportCsv(path, error); });
}

} // namespace vantorel
