#include "history/HistoryWindow.h"

#include "history/HistoryExport.h"
#include "widgets/TableWindow.h"

#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

namespace vantorel {
namespace {

constexpr const char* kAll = "";

// The outcomes a row can show, in the filter's order.
const char* const kOutcomes[] = {"sent",      kSentDateUnknown, "not confirmed",
                                 "abandoned", "marked by hand", "unmarked by hand", "live"};

Glib::ustring Shown(const std::string& bytes) {
    return Glib::ustring(ValidUtf8(bytes));
}

} // namespace

HistoryWindow::HistoryWindow(Gtk::Window& parent, ActivateHandler onActivate) : m_onActivate(std::move(onActivate)) {
    set_title("Submission History");
    set_transient_for(parent);
    set_default_size(900, 480);
    set_border_width(8);

    AttachStore(Gtk::ListStore::create(m_columns));
    AppendSortableColumn(m_view, "Date", m_columns.date, m_columns.sortTime.index());
    for (const auto& [title, column] : {std::pair{"Profile", &m_columns.profile},
                                        {"Directory", &m_columns.directory},
                                        {"Outcome", &m_columns.outcome},
                                        {"Address", &m_columns.address},
                                        {"Details", &m_columns.details}}) {
        AppendSortableColumn(m_view, title, *column, column->index());
    }
    m_view.set_search_column(m_columns.directory);
    m_view.signal_row_activated().connect(sigc::mem_fun(*this, &HistoryWindow::OnRowActivated));

    m_outcomeFilter.append(kAll, "All outcomes");
    for (const char* outcome : kOutcomes) {
        m_outcomeFilter.append(outcome, outcome);
    }
    m_outcomeFilter.set_active_id(kAll);
    m_profileFilter.append(kAll, "All profiles");
    m_profileFilter.set_active_id(kAll);
    for (Gtk::ComboBoxText* combo : {&m_profileFilter, &m_outcomeFilter}) {
        combo->signal_changed().connect(sigc::mem_fun(*this, &HistoryWindow::Refilter));
    }
    m_directoryFilter.set_placeholder_text("part of the name");
    m_directoryFilter.signal_changed().connect(sigc::mem_fun(*this, &HistoryWindow::Refilter));
    m_profileLabel.set_mnemonic_widget(m_profileFilter);
    m_outcomeLabel.set_mnemonic_widget(m_outcomeFilter);
    m_directoryLabel.set_mnemonic_widget(m_directoryFilter);
    m_exportButton.signal_clicked().connect(sigc::mem_fun(*this, &HistoryWindow::OnExport));
    m_closeButton.signal_clicked().connect(sigc::mem_fun(*this, &HistoryWindow::hide));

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
    m_note.set_visible(false);
    m_view.grab_focus();
}

void HistoryWindow::SetRows(std::vector<HistoryRow> rows, const std::vector<std::string>& profileNames,
                             const std::string& note) {
    m_rows = std::move(rows);
    // A new store, filled before anything watches it: filling the one the view
    // shows would run the filter, the sort and the view for every cell. Each
    // row goes in whole, with one notice rather than one a cell.
    Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(m_columns);
    StoreRows(store);
    std::set<std::string> profiles(profileNames.begin(), profileNames.end());
    const std::string* lastProfile = nullptr;
    for (const HistoryRow& shown : m_rows) {
        if (lastProfile == nullptr || *lastProfile != shown.profile) {
            profiles.insert(shown.profile);
            lastProfile = &shown.profile;
        }
    }
    // The profile filter offers every profile that has a row; the choice is
    // kept. The table is filtered once, below, not at each step of this.
    m_fillingFilters = true;
    const Glib::ustring chosen = m_profileFilter.get_active_id();
    m_profileFilter.remove_all();
    m_profileFilter.append(kAll, "All profiles");
    for (const std::string& profile : profiles) {
        m_profileFilter.append(Shown(profile), Shown(profile));
    }
    if (!m_profileFilter.set_active_id(chosen)) {
        m_profileFilter.set_active_id(kAll);
    }
    m_fillingFilters = false;
    m_note.set_text(note);
    m_note.set_visible(!note.empty());
    TakeFilters();
    AttachStore(store);
    CountShownRows();
}

void HistoryWindow::StoreRows(const Glib::RefPtr<Gtk::ListStore>& store) const {
    const Gtk::TreeModelColumnBase* columns[] = {&m_columns.index,   &m_columns.sortTime,  &m_columns.date,
                                                 &m_columns.profile, &m_columns.directory, &m_columns.outcome,
                                                 &m_columns.address, &m_columns.details};
    constexpr int kCount = static_cast<int>(std::size(columns));
    int indices[kCount];
    GValue values[kCount] = {};
    for (int i = 0; i < kCount; ++i) {
        indices[i] = columns[i]->index();
        g_value_init(&values[i], columns[i]->type());
    }
    // The texts are copied into the store; the values only point at them.
    LocalTimeFormatter dates;
    std::string texts[5];
    auto text = [&texts](int slot, const std::string& bytes) -> const char* {
        if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
            return bytes.c_str();
        }
        texts[slot] = ValidUtf8(bytes);
        return texts[slot].c_str();
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const HistoryRow& shown = m_rows[i];
        g_value_set_int(&values[0], static_cast<int>(i));
        const gint64 sortTime = shown.time ? *shown.time : INT64_MIN;
        // gint64 is a long on some systems, and the column's type follows it.
        if (G_VALUE_HOLDS_LONG(&values[1])) {
            g_value_set_long(&values[1], static_cast<long>(sortTime));
        } else {
            g_value_set_int64(&values[1], sortTime);
        }
        g_value_set_static_string(&values[2], shown.time ? dates.Format(*shown.time).c_str() : "date unknown");
        g_value_set_static_string(&values[3], text(0, shown.profile));
        g_value_set_static_string(&values[4], text(1, shown.directory));
        g_value_set_static_string(&values[5], text(2, shown.outcome));
        g_value_set_static_string(&values[6], text(3, shown.address));
        g_value_set_static_string(&values[7], text(4, shown.details));
        gtk_list_store_insert_with_valuesv(store->gobj(), nullptr, -1, indices, values, kCount);
    }
    for (GValue& value : values) {
        g_value_unset(&value);
    }
}

void HistoryWindow::AttachStore(const Glib::RefPtr<Gtk::ListStore>& store) {
    // The order the user chose by a column's header stays.
    int sortColumn = Gtk::TreeSortable::DEFAULT_UNSORTED_COLUMN_ID;
    Gtk::SortType order = Gtk::SORT_ASCENDING;
    if (m_sorted) {
        m_sorted->get_sort_column_id(sortColumn, order);
    }
    m_store = store;
    m_filtered = Gtk::TreeModelFilter::create(m_store);
    m_filtered->set_visible_func([this](const Gtk::TreeModel::const_iterator& it) {
        const int index = (*it)[m_columns.index];
        return index >= 0 && static_cast<std::size_t>(index) < m_rows.size() &&
               IsShown(m_rows[static_cast<std::size_t>(index)]);
    });
    m_sorted = Gtk::TreeModelSort::create(m_filtered);
    if (sortColumn != Gtk::TreeSortable::DEFAULT_UNSORTED_COLUMN_ID) {
        m_sorted->set_sort_column(sortColumn, order);
    }
    m_view.set_model(m_sorted);
}

void HistoryWindow::TakeFilters() {
    m_shownProfile = m_profileFilter.get_active_id();
    m_shownOutcome = m_outcomeFilter.get_active_id();
    m_shownText = m_directoryFilter.get_text().casefold();
}

bool HistoryWindow::IsShown(const HistoryRow& row) const {
    if (!m_shownProfile.empty() && Shown(row.profile) != m_shownProfile) {
        return false;
    }
    if (!m_shownOutcome.empty() && row.outcome != m_shownOutcome.raw()) {
        return false;
    }
    return m_shownText.empty() || Shown(row.directory).casefold().find(m_shownText) != Glib::ustring::npos;
}

void HistoryWindow::Refilter() {
    if (m_fillingFilters) {
        return;
    }
    TakeFilters();
    m_filtered->refilter();
    CountShownRows();
}

void HistoryWindow::CountShownRows() {
    const std::size_t shown = m_sorted->children().size();
    m_count.set_text(std::to_string(shown) + (shown == 1 ? " row" : " rows") + " of " + std::to_string(m_rows.size()));
}

void HistoryWindow::SetProfileFilter(const std::string& profile) {
    m_profileFilter.set_active_id(Shown(profile));
}

void HistoryWindow::SetOutcomeFilter(const std::string& outcome) {
    m_outcomeFilter.set_active_id(outcome);
}

void HistoryWindow::SetDirectoryFilter(const std::string& text) {
    m_directoryFilter.set_text(Shown(text));
}

std::vector<HistoryRow> HistoryWindow::ShownRows() const {
    std::vector<HistoryRow> rows;
    for (const Gtk::TreeModel::Row& row : m_sorted->children()) {
        const int index = row[m_columns.index];
        rows.push_back(m_rows[static_cast<std::size_t>(index)]);
    }
    return rows;
}

void HistoryWindow::OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    Gtk::TreeModel::iterator it = m_sorted->get_iter(path);
    if (it && m_onActivate) {
        const int index = (*it)[m_columns.index];
        m_onActivate(m_rows[static_cast<std::size_t>(index)].directory);
    }
}

bool HistoryWindow::ExportCsv(const std::string& path, std::string& error) const {
    return WriteHistoryCsvFile(path, ShownRows(), error);
}

void HistoryWindow::OnExport() {
    ExportThroughChooser(*this, "Export Submission History", "submission-history.csv",
                         "The history could not be exported",
                         [this](const std::string& path, std::string& error) { return ExportCsv(path, error); });
}

} // namespace vantorel
