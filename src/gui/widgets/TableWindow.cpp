/*
 * A reusable table window, with columns built from a description. Each column holds its display
 * text and, optionally, a numeric sort key, and the view sees the store through a filter model and
 * then a sort model. Subclasses fill the rows through WriteRow, which ShowRows calls for each data
 * index. A hidden index column maps every shown row back to that index, for activation, selection
 * and export. TakeFilters copies the filter widgets into Filter::shown before each refilter, so
 * the visible function compares stored strings, not widgets.
 */
#include "widgets/TableWindow.h"

#include "history/HistoryReport.h"
#include "widgets/GtkUserMessages.h"

#include <gtkmm/filechooserdialog.h>

namespace vantorel {

// Holds one GValue for every store column, typed from the record, with the indices 0 to width-1,
// so a whole row can go to the store in one call. The strings in m_texts back the text values and
// must outlive each insert.
TableWindow::RowCells::RowCells(TableWindow& table) : m_table(table) {
    const int width = static_cast<int>(m_table.m_record.size());
    m_indices.resize(static_cast<std::size_t>(width));
    m_values.resize(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        m_indices[static_cast<std::size_t>(i)] = i;
        m_values[static_cast<std::size_t>(i)] = G_VALUE_INIT;
        g_value_init(&m_values[static_cast<std::size_t>(i)], m_table.m_record.types()[i]);
    }
    m_texts.resize(m_table.m_texts.size());
}

TableWindow::RowCells::~RowCells() {
    for (GValue& value : m_values) {
        g_value_unset(&value);
    }
}

// Resets the cells before WriteRow: the index column gets row, every text becomes empty and every
// key 0, so cells a subclass leaves alone never carry over from the previous row.
void TableWindow::RowCells::Clear(std::size_t row) {
    g_value_set_int(&m_values[static_cast<std::size_t>(m_table.m_index.index())], static_cast<int>(row));
    for (std::size_t column = 0; column < m_texts.size(); ++column) {
        Text(column, "");
    }
    for (std::size_t column = 0; column < m_table.m_keyOf.size(); ++column) {
        if (m_table.m_keyOf[column] >= 0) {
            Key(column, 0);
        }
    }
}

// Invalid bytes are first passed through ValidUtf8, so the store's string columns only ever get
// valid UTF-8.
void TableWindow::RowCells::Text(std::size_t column, std::string_view bytes) {
    std::string& text = m_texts.at(column);
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
        text.assign(bytes);
    } else {
        text = ValidUtf8(std::string(bytes));
    }
    // The store copies the text; until then the value points at ours.
    g_value_set_static_string(&m_values[static_cast<std::size_t>(m_table.m_texts[column].index())], text.c_str());
}

// A column without a key (m_keyOf is -1) ignores the call, so a subclass may set a key for any
// column.
void TableWindow::RowCells::Key(std::size_t column, std::int64_t key) {
    const int slot = m_table.m_keyOf.at(column);
    if (slot < 0) {
        return;
    }
    GValue& value = m_values[static_cast<std::size_t>(m_table.m_keys[static_cast<std::size_t>(slot)].index())];
    // gint64 is a long on some systems, and the column's type follows it.
    if (G_VALUE_HOLDS_LONG(&value)) {
        g_value_set_long(&value, static_cast<long>(key));
    } else {
        g_value_set_int64(&value, key);
    }
}

TableWindow::TableWindow(Gtk::Window& parent, std::filesystem::path dataFolder, TableDescription description,
                         ActivateHandler onActivate)
    : m_description(std::move(description)), m_dataFolder(std::move(dataFolder)), m_onActivate(std::move(onActivate)),
      m_exportButton(m_description.exported.label, true) {
    set_title(m_description.title);
    set_transient_for(parent);
    set_default_size(m_description.width, m_description.height);
    set_border_width(8);

    // The store's layout is the index at 0, then one text per described column, then one key per
    // column that sorts by key. For example, three columns where only the second sorts by key give
    // 0 the index, 1 to 3 the texts, 4 the key, and m_keyOf is {-1, 0, -1}.
    m_record.add(m_index);
    for (std::size_t column = 0; column < m_description.columns.size(); ++column) {
        m_record.add(m_texts.emplace_back());
    }
    for (const TableColumn& column : m_description.columns) {
        if (column.sortsByKey) {
            m_keyOf.push_back(static_cast<int>(m_keys.size()));
            m_record.add(m_keys.emplace_back());
        } else {
            m_keyOf.push_back(-1);
        }
    }
    for (std::size_t column = 0; column < m_description.columns.size(); ++column) {
        AppendColumn(column);
    }
    // An empty store makes the filter and sort models exist before the first ShowRows.
    AttachStore(Gtk::ListStore::create(m_record));
    m_view.set_search_column(m_texts.at(m_description.directoryColumn));
    if (m_description.accessibleName != nullptr) {
        m_view.get_accessible()->set_name(m_description.accessibleName);
    }
    m_view.signal_row_activated().connect(sigc::mem_fun(*this, &TableWindow::OnRowActivated));
    m_exportButton.signal_clicked().connect(sigc::mem_fun(*this, &TableWindow::OnExport));
    m_closeButton.signal_clicked().connect(sigc::mem_fun(*this, &TableWindow::hide));

    // The filters from the left, then the summary, which takes the spare
    // room; the buttons at the right end.
    m_toolbar.pack_start(m_filterBox, Gtk::PACK_SHRINK);
    m_toolbar.pack_start(m_summary, Gtk::PACK_EXPAND_WIDGET);
    m_toolbar.pack_end(m_closeButton, Gtk::PACK_SHRINK);
    m_toolbar.pack_end(m_exportButton, Gtk::PACK_SHRINK);
    m_scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    m_scroller.set_shadow_type(Gtk::SHADOW_IN);
    m_scroller.add(m_view);
    m_note.set_line_wrap(true);
    m_note.set_xalign(0);
    m_layout.pack_start(m_toolbar, Gtk::PACK_SHRINK);
    m_layout.pack_start(m_note, Gtk::PACK_SHRINK);
    m_layout.pack_start(m_scroller, Gtk::PACK_EXPAND_WIDGET);
    add(m_layout);
    // show_all_children also shows the note, so it is hidden again until SetNote gives it text.
    show_all_children();
    m_note.set_visible(false);
    m_view.grab_focus();
}

// A column is drawn from its text but sorted by its key when it has one, so a header click orders
// it by the number rather than the text.
void TableWindow::AppendColumn(std::size_t column) {
    const TableColumn& described = m_description.columns[column];
    const int count = m_view.append_column(described.title, m_texts[column]);
    Gtk::TreeViewColumn* added = m_view.get_column(count - 1);
    const int key = m_keyOf[column];
    added->set_sort_column(key >= 0 ? m_keys[static_cast<std::size_t>(key)].index() : m_texts[column].index());
    added->set_resizable(true);
}

// Filters are added after the constructor's show_all_children has run, so the label and the filter
// are shown here. The label's mnemonic moves the focus to the filter.
Gtk::Label& TableWindow::AddFilterLabel(const char* label, Gtk::Widget& filter) {
    Gtk::Label& added = m_filterLabels.emplace_back(label, true);
    added.set_mnemonic_widget(filter);
    m_filterBox.pack_start(added, Gtk::PACK_SHRINK);
    m_filterBox.pack_start(filter, Gtk::PACK_SHRINK);
    added.show();
    filter.show();
    return added;
}

Gtk::ComboBoxText& TableWindow::AddChoiceFilter(const char* label, std::size_t column, const Glib::ustring& allId,
                                                const Glib::ustring& allText,
                                                const std::vector<Glib::ustring>& values) {
    Gtk::ComboBoxText& combo = m_choices.emplace_back();
    // The filter starts with shown equal to allId, so it passes every row until TakeFilters reads
    // the combo.
    m_filters.push_back(Filter{&combo, nullptr, m_texts.at(column).index(), allId, allText, allId});
    SetChoices(combo, values);
    combo.signal_changed().connect(sigc::mem_fun(*this, &TableWindow::Refilter));
    AddFilterLabel(label, combo);
    return combo;
}

Gtk::Entry& TableWindow::AddTextFilter(const char* label, std::size_t column, const Glib::ustring& placeholder) {
    Gtk::Entry& entry = m_entries.emplace_back();
    entry.set_placeholder_text(placeholder);
    m_filters.push_back(Filter{nullptr, &entry, m_texts.at(column).index(), {}, {}, {}});
    entry.signal_changed().connect(sigc::mem_fun(*this, &TableWindow::Refilter));
    AddFilterLabel(label, entry);
    return entry;
}

// Also writes the summary. For example, the counts {("Accepted", 3), ("Pending", 1)} give "3
// Accepted, 1 Pending", and those names become the choices after "All directories".
Gtk::ComboBoxText& TableWindow::AddStatusFilter(std::size_t column,
                                                const std::vector<std::pair<Glib::ustring, std::size_t>>& statuses) {
    std::vector<Glib::ustring> names;
    Glib::ustring summary;
    for (const auto& [name, count] : statuses) {
        names.push_back(name);
        summary += Glib::ustring(summary.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    }
    SetSummary(summary);
    return AddChoiceFilter("_Show:", column, "all", "All directories", names);
}

// Rebuilds the combo after its "all" entry and keeps the previous choice when it is still offered;
// otherwise it falls back to all. A combo not added by AddChoiceFilter is left untouched.
void TableWindow::SetChoices(Gtk::ComboBoxText& filter, const std::vector<Glib::ustring>& values) {
    for (const Filter& known : m_filters) {
        if (known.choice != &filter) {
            continue;
        }
        // The table is filtered once, by the caller, not at each step of this.
        m_fillingFilters = true;
        const Glib::ustring chosen = filter.get_active_id();
        filter.remove_all();
        filter.append(known.allId, known.allText);
        for (const Glib::ustring& value : values) {
            filter.append(value, value);
        }
        if (!filter.set_active_id(chosen)) {
            filter.set_active_id(known.allId);
        }
        m_fillingFilters = false;
    }
}

void TableWindow::SetNote(const std::string& text) {
    m_note.set_text(text);
    m_note.set_visible(!text.empty());
}

void TableWindow::AddAboveTable(Gtk::Widget& widget) {
    m_layout.pack_start(widget, Gtk::PACK_SHRINK);
    m_layout.reorder_child(widget, 2); // after the toolbar and the note
    widget.show();
}

// The first call turns the window into a notebook: the table's layout leaves the window and
// becomes the first tab, named tableLabel. Later calls only append their page.
void TableWindow::AddPage(const char* tableLabel, const char* label, Gtk::Widget& page) {
    if (m_layout.get_parent() != &m_pages) {
        remove();
        m_layout.set_border_width(6);
        m_pages.append_page(m_layout, tableLabel, true);
        add(m_pages);
        m_pages.show();
    }
    m_pages.append_page(page, label, true);
    page.show_all();
}

void TableWindow::ShowRows(std::size_t count) {
    // This is the total behind the summary's "of" count, whatever the filters hide.
    m_rowCount = count;
    // A new store, filled before anything watches it: filling the one the view
    // shows would run the filter, the sort and the view for every cell. Each
    // row goes in whole, with one notice rather than one a cell.
    Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(m_record);
    {
        RowCells cells(*this);
        const int width = static_cast<int>(cells.m_values.size());
        for (std::size_t row = 0; row < count; ++row) {
            cells.Clear(row);
            WriteRow(row, cells);
            // Appends at position -1. The store copies the cells, so the next Clear can reuse the
            // same GValues and strings.
            gtk_list_store_insert_with_valuesv(store->gobj(), nullptr, -1, cells.m_indices.data(),
                                               cells.m_values.data(), width);
        }
    }
    // Read before the store is attached, because the new filter model's visible function reads
    // Filter::shown.
    TakeFilters();
    AttachStore(store);
    CountShownRows();
    RowsShown();
}

// A new filter and sort model are built for each store. Before the first call m_sorted is null, so
// no sort is applied and the rows stay in store order.
void TableWindow::AttachStore(const Glib::RefPtr<Gtk::ListStore>& store) {
    // The order the user chose by a column's header stays.
    int sortColumn = Gtk::TreeSortable::DEFAULT_UNSORTED_COLUMN_ID;
    Gtk::SortType order = Gtk::SORT_ASCENDING;
    if (m_sorted) {
        m_sorted->get_sort_column_id(sortColumn, order);
    }
    m_store = store;
    m_filtered = Gtk::TreeModelFilter::create(m_store);
    m_filtered->set_visible_func([this](const Gtk::TreeModel::const_iterator& it) { return IsShown(it); });
    m_sorted = Gtk::TreeModelSort::create(m_filtered);
    if (sortColumn != Gtk::TreeSortable::DEFAULT_UNSORTED_COLUMN_ID) {
        m_sorted->set_sort_column(sortColumn, order);
    }
    m_view.set_model(m_sorted);
}

// Takes the combo's active id, or the entry's text case-folded, so IsShown can match text without
// regard to case.
void TableWindow::TakeFilters() {
    for (Filter& filter : m_filters) {
        filter.shown = filter.choice != nullptr ? filter.choice->get_active_id() : filter.text->get_text().casefold();
    }
}

// A row passes only when every active filter passes; a filter whose snapshot is empty or all is
// skipped. A choice needs an exact match with its column. A text filter needs a case-folded
// substring, so "ab" matches "Lab Notes".
bool TableWindow::IsShown(const Gtk::TreeModel::const_iterator& it) const {
    for (const Filter& filter : m_filters) {
        if (filter.shown.empty() || filter.shown == filter.allId) {
            continue;
        }
        Glib::ustring cell;
        it->get_value(filter.storeColumn, cell);
        if (filter.choice != nullptr ? cell != filter.shown
                                     : cell.casefold().find(filter.shown) == Glib::ustring::npos) {
            return false;
        }
    }
    return true;
}

void TableWindow::Refilter() {
    if (m_fillingFilters || !m_filtered) {
        return;
    }
    TakeFilters();
    m_filtered->refilter();
    CountShownRows();
    RowsShown();
}

// Only when the description asks for it; otherwise the summary keeps what SetSummary wrote, such
// as the status counts.
void TableWindow::CountShownRows() {
    if (!m_description.countsShownRows) {
        return;
    }
    const std::size_t shown = m_sorted->children().size();
    m_summary.set_text(std::to_string(shown) + (shown == 1 ? " row" : " rows") + " of " + std::to_string(m_rowCount));
}

// The data indices of the shown rows, in the order the view shows them after filtering and
// sorting.
std::vector<std::size_t> TableWindow::ShownIndices() const {
    std::vector<std::size_t> indices;
    for (const Gtk::TreeModel::Row& row : m_sorted->children()) {
        indices.push_back(static_cast<std::size_t>(row.get_value(m_index)));
    }
    return indices;
}

std::optional<std::size_t> TableWindow::SelectedIndex() const {
    const Gtk::TreeModel::const_iterator selected =
        const_cast<Gtk::TreeView&>(m_view).get_selection()->get_selected();
    if (!selected) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(selected->get_value(m_index));
}

// A toolbar button that acts on the selected row. It starts insensitive and follows the selection.
// On a click it passes the row's data index, and does nothing once the selection is gone.
Gtk::Button& TableWindow::AddRowButton(const char* label, std::function<void(std::size_t row)> clicked) {
    Gtk::Button& button = m_ownButtons.emplace_back(label, true);
    button.signal_clicked().connect([this, clicked = std::move(clicked)] {
        if (const std::optional<std::size_t> row = SelectedIndex()) {
            clicked(*row);
        }
    });
    button.set_sensitive(false);
    m_view.get_selection()->signal_changed().connect(
        [this, &button] { button.set_sensitive(SelectedIndex().has_value()); });
    // Packed from the end after Export and Close, so it sits to their left.
    m_toolbar.pack_end(button, Gtk::PACK_SHRINK);
    button.show();
    return button;
}

// The texts of every shown row in view order, as raw UTF-8, one per described column; the keys and
// the index are left out.
std::vector<std::vector<std::string>> TableWindow::ShownCells() const {
    std::vector<std::vector<std::string>> rows;
    for (const Gtk::TreeModel::Row& row : m_sorted->children()) {
        std::vector<std::string>& cells = rows.emplace_back();
        for (const Gtk::TreeModelColumn<Glib::ustring>& column : m_texts) {
            cells.push_back(row.get_value(column).raw());
        }
    }
    return rows;
}

// path belongs to the sort model, so the iterator is read there, and the index column gives the
// row that DirectoryOf takes.
void TableWindow::OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    Gtk::TreeModel::iterator it = m_sorted->get_iter(path);
    if (it && m_onActivate) {
        m_onActivate(DirectoryOf(static_cast<std::size_t>((*it)[m_index])));
    }
}

// A save dialog that asks before overwriting. If the export fails, the error is shown with the
// path as its detail and the window's title as the caption.
void TableWindow::OnExport() {
    Gtk::FileChooserDialog chooser(*this, m_description.exported.title, Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    chooser.set_do_overwrite_confirmation(true);
    chooser.set_current_name(m_description.exported.fileName);
    if (chooser.run() != Gtk::RESPONSE_ACCEPT) {
        return;
    }
    const std::string path = chooser.get_filename();
    chooser.hide();
    std::string error;
    if (!ExportCsv(path, error)) {
        GtkUserMessages messages;
        messages.SetParent(this);
        messages.ShowDetailed(m_description.exported.failure, path + ": " + error, get_title(), MessageIcon::Error);
    }
}

} // namespace vantorel
