/*
 * Implements the directory list on a one-column list store, with an interactive search that
 * matches a piece of a directory name with case and accents ignored. Selection changes are sorted
 * by where they come from. The program's own edits raise m_quiet, so they never reach the handler.
 * A change made while the search window is shown only sets m_foundNotOpened. A change the user
 * makes runs the handler. A row a find selected is opened later by OpenFoundRow, on activation or
 * on a click on that row. Tooltips add the host when the text is cut off, plus the status and skip
 * flag. The column's fixed width is kept from measuring only the longest texts.
 */
#include "mainwindow/DirectoryListBox.h"

#include "automation/DirectoryListEntry.h"
#include "platform/GLibPointers.h"
#include "widgets/SignalGuard.h"


#include <algorithm>
#include <gtkmm/entry.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

namespace vantorel {

namespace {

// Text as the find compares it: accents taken off (compatibility
// decomposition, combining marks dropped) and letter case folded. Bytes that
// are not UTF-8 are compared as they are, ASCII letters in either case.
std::string FoldForFind(const std::string& text) {
    const GMemoryPtr<gchar> normalized(
        g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFKD));
    // g_utf8_normalize gives null for bytes that are not valid UTF-8, so only ASCII letters are
    // lowered here.
    if (!normalized) {
        std::string lower = text;
        for (char& c : lower) {
            c = g_ascii_tolower(c);
        }
        return lower;
    }
    std::string bare;
    // Example: "Café" decomposes to "Cafe" plus a combining acute accent; the mark is dropped here
    // and case folding below gives "cafe".
    for (const gchar* p = normalized.get(); *p != '\0';) {
        const gchar* next = g_utf8_next_char(p);
        const GUnicodeType type = g_unichar_type(g_utf8_get_char(p));
        if (type != G_UNICODE_NON_SPACING_MARK && type != G_UNICODE_SPACING_MARK && type != G_UNICODE_ENCLOSING_MARK) {
            bare.append(p, static_cast<std::size_t>(next - p));
        }
        p = next;
    }
    const GMemoryPtr<gchar> folded(g_utf8_casefold(bare.data(), static_cast<gssize>(bare.size())));
    return folded ? std::string(folded.get()) : bare;
}

} // namespace

DirectoryListBox::DirectoryListBox() : m_store(Gtk::ListStore::create(m_columns)) {
    set_model(m_store);
    set_headers_visible(false);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    auto* column = Gtk::manage(new Gtk::TreeViewColumn("Directory", *renderer));
    column->add_attribute(renderer->property_text(), m_columns.text);
    // Rows of one height, and a column as wide as the widest entries: the
    // view then measures only the rows it draws, not every entry of a long list.
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    append_column(*column);
    // GTK's fixed-height mode needs every column to use fixed sizing, which is set above.
    set_fixed_height_mode(true);
    get_selection()->set_mode(Gtk::SELECTION_SINGLE);
    get_selection()->signal_changed().connect(sigc::mem_fun(*this, &DirectoryListBox::OnSelectionChanged));

    set_enable_search(true);
    set_search_column(m_columns.text);
    // Replaces GTK's prefix match with FindMatches, so a piece from the middle of a name also
    // matches.
    set_search_equal_func([this](const Glib::RefPtr<Gtk::TreeModel>&, int, const Glib::ustring& key,
                                 const Gtk::TreeModel::iterator& iter) { return OnSearchEqual(key, iter); });
    signal_row_activated().connect(sigc::mem_fun(*this, &DirectoryListBox::OnRowActivated));
    set_has_tooltip(true);
    signal_query_tooltip().connect(sigc::mem_fun(*this, &DirectoryListBox::OnQueryTooltip));
    // The Menu key and Shift+F10.
    signal_popup_menu().connect(sigc::mem_fun(*this, &DirectoryListBox::OnPopupMenu));
}

void DirectoryListBox::OnSelectionChanged() {
    // A nonzero m_quiet means this class's own operation made the change, so both branches are
    // skipped.
    if (m_quiet == 0 && SearchShown()) {
        // The search clears the selection at each key and then selects the
        // row it found, if any; neither opens anything.
        m_foundNotOpened = true;
        return;
    }
    // A selection made by the focus arriving opens nothing.
    if (m_quiet == 0 && !FocusArriving() && m_handler) {
        m_foundNotOpened = false;
        m_handler();
    }
}

bool DirectoryListBox::FindMatches(const std::string& searchText, const std::string& entry) {
    // Example: searching "CAFE" in the name "Le Café" compares "cafe" with "le cafe" and matches.
    // An empty search text folds to "" and matches every entry.
    return FoldForFind(DirectoryNameOfEntry(entry)).find(FoldForFind(searchText)) != std::string::npos;
}

bool DirectoryListBox::OnSearchEqual(const Glib::ustring& key, const Gtk::TreeModel::iterator& iter) {
    const Glib::ustring text = (*iter)[m_columns.text];
    return !FindMatches(key.raw(), text.raw()); // GTK's convention: true means "no match"
}

Gtk::Window* DirectoryListBox::SearchWindow() const {
    // GTK hands out no handle on its built-in search window: it is the shown
    // pop-up window that is transient for this list's window and holds a text entry.
    const Gtk::Container* toplevel = get_toplevel();
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_window_type() != Gtk::WINDOW_POPUP || !window->get_visible() ||
            window->get_transient_for() != toplevel) {
            continue;
        }
        // Depth-first walk over the pop-up's widget tree, looking for the search's text entry.
        std::vector<Gtk::Widget*> stack{window};
        while (!stack.empty()) {
            Gtk::Widget* widget = stack.back();
            stack.pop_back();
            if (dynamic_cast<Gtk::Entry*>(widget) != nullptr) {
                return window;
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
                for (Gtk::Widget* child : container->get_children()) {
                    stack.push_back(child);
                }
            }
        }
    }
    return nullptr;
}

bool DirectoryListBox::OpenFoundRow() {
    // After a miss the search has cleared the selection, so Selected is -1 and there is nothing to
    // open.
    if (!m_foundNotOpened || Selected() < 0) {
        return false;
    }
    // Cleared before the handler runs, so a second activation of the same row does not open it
    // again.
    m_foundNotOpened = false;
    if (m_handler) {
        m_handler();
    }
    return true;
}

void DirectoryListBox::OnRowActivated(const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) {
    OpenFoundRow();
}

bool DirectoryListBox::on_button_press_event(GdkEventButton* event) {
    Gtk::TreeModel::Path path;
    // The row under the pointer is found before the default handler runs, since that handler may
    // move the selection.
    const bool onRow = get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path);
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
        if (onRow && m_rowMenuHandler) {
            m_rowMenuHandler(path[0], reinterpret_cast<const GdkEvent*>(event));
        }
        // Returning true for every secondary press, even over no row, keeps GTK from moving the
        // selection on a right click.
        return true;
    }
    const bool handled = FocusQuietTreeView::on_button_press_event(event);
    // A click on the row a find selected opens it; a click elsewhere changed
    // the selection, which opened that row already.
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY && onRow && path[0] == Selected()) {
        OpenFoundRow();
    }
    return handled;
}

bool DirectoryListBox::OnPopupMenu() {
    const int row = GetCursorRow();
    if (row < 0 || !m_rowMenuHandler) {
        // Returning false leaves the key to GTK when no row has the cursor or no handler is set.
        return false;
    }
    m_rowMenuHandler(row, nullptr);
    return true;
}

void DirectoryListBox::SelectAsUser(int index) {
    // Select is quiet, so the handler is run here explicitly.
    Select(index);
    m_foundNotOpened = false;
    if (m_handler) {
        m_handler();
    }
}

void DirectoryListBox::StartFind() {
    // The interactive search belongs to the focused view, so focus comes first.
    grab_focus();
    gboolean started = FALSE;
    g_signal_emit_by_name(gobj(), "start-interactive-search", &started);
}

int DirectoryListBox::GetCursorRow() {
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    get_cursor(path, column);
    return path.empty() ? -1 : path[0];
}

std::string DirectoryListBox::TooltipText(int row) {
    const std::string text = Text(row);
    if (text.empty()) {
        return {};
    }
    const std::string status = m_statusSource ? m_statusSource(row) : std::string();
    // The lines after the text and its host: the status, then "skipped".
    const std::string lines =
        (status.empty() ? "" : "\n" + status) + (m_skippedSource && m_skippedSource(row) ? "\nskipped" : "");
    const Gtk::TreeModel::Path path(std::to_string(row));
    Gdk::Rectangle cell;
    get_cell_area(path, *get_column(0), cell);
    int cellX = 0;
    int cellY = 0;
    // The cell area is in bin-window coordinates and the visible rectangle in tree coordinates, so
    // the cell's origin is converted before they are compared.
    convert_bin_window_to_tree_coords(cell.get_x(), cell.get_y(), cellX, cellY);
    Gdk::Rectangle visible;
    get_visible_rect(visible);
    int textWidth = 0;
    int textHeight = 0;
    create_pango_layout(text)->get_pixel_size(textWidth, textHeight);
    const auto* renderer = get_column(0)->get_cells().front();
    const int needed = textWidth + 2 * renderer->property_xpad().get_value();
    // Example: visible from x 0, 200 wide; cell at x 0; text 150 px with xpad 2 needs 154, which
    // fits, so the host is left out.
    if (cellX >= visible.get_x() && cellX + needed <= visible.get_x() + visible.get_width()) {
        return lines.empty() ? std::string() : text + lines; // the whole text shows
    }
    const std::string host = m_hostSource ? m_hostSource(row) : std::string();
    return (host.empty() ? text : text + "\n" + host) + lines;
}

bool DirectoryListBox::OnQueryTooltip(int x, int y, bool keyboardTip, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    Gtk::TreeModel::Path path;
    if (!get_tooltip_context_path(x, y, keyboardTip, path) || path.empty()) {
        return false;
    }
    const std::string text = TooltipText(path[0]);
    if (text.empty()) {
        return false;
    }
    tooltip->set_text(text);
    set_tooltip_row(tooltip, path);
    return true;
}

Gtk::TreeModel::iterator DirectoryListBox::IterAt(int index) const {
    // -1 gives an empty iterator; callers check the upper bound before calling.
    if (index < 0) {
        return {};
    }
    return m_store->children()[static_cast<unsigned>(index)];
}

void DirectoryListBox::SetTexts(const std::vector<std::string>& texts) {
    // While the guard holds, m_quiet is raised, so clearing and refilling the store does not reach
    // the handler.
    SignalGuard quiet(m_quiet);
    m_foundNotOpened = false;
    // Filled away from the view, which then takes the whole list in one step.
    unset_model();
    m_store->clear();
    for (const std::string& text : texts) {
        (*m_store->append())[m_columns.text] = text;
    }
    // Reset so the column can also become narrower for the new texts; the other edits only widen
    // it.
    m_columnWidth = 0;
    WidenColumnFor(texts);
    set_model(m_store);
}

void DirectoryListBox::WidenColumnFor(const std::vector<std::string>& texts) {
    // The widest entries are among the longest ones: only those are measured.
    constexpr std::size_t kMeasured = 64;
    std::vector<const std::string*> longest;
    longest.reserve(texts.size());
    for (const std::string& text : texts) {
        longest.push_back(&text);
    }
    // Example: of 1,000 texts only the 64 with the most bytes are measured; a list of 10 measures
    // all 10.
    const std::size_t measured = std::min(kMeasured, longest.size());
    std::partial_sort(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(measured), longest.end(),
                      [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    const Glib::RefPtr<Pango::Layout> layout = create_pango_layout("");
    for (std::size_t i = 0; i < measured; ++i) {
        layout->set_text(*longest[i]);
        int width = 0;
        int height = 0;
        layout->get_pixel_size(width, height);
        m_columnWidth = std::max(m_columnWidth, width);
    }
    const auto* renderer = get_column(0)->get_cells().front();
    const int padding = 2 * static_cast<int>(renderer->property_xpad().get_value());
    // At least 1 pixel, so an empty list with no padding still gets a positive fixed width.
    get_column(0)->set_fixed_width(std::max(1, m_columnWidth + padding));
}

void DirectoryListBox::Append(const std::string& text) {
    SignalGuard quiet(m_quiet);
    (*m_store->append())[m_columns.text] = text;
    WidenColumnFor({text});
}

void DirectoryListBox::Insert(int index, const std::string& text) {
    SignalGuard quiet(m_quiet);
    // An out-of-range index, including -1, appends at the end.
    if (index < 0 || index >= Count()) {
        Append(text);
        return;
    }
    (*m_store->insert(IterAt(index)))[m_columns.text] = text;
    WidenColumnFor({text});
}

void DirectoryListBox::Replace(int index, const std::string& text) {
    SignalGuard quiet(m_quiet);
    // An out-of-range index changes nothing.
    if (index >= 0 && index < Count()) {
        (*IterAt(index))[m_columns.text] = text;
        WidenColumnFor({text});
    }
}

void DirectoryListBox::Remove(int index) {
    SignalGuard quiet(m_quiet);
    if (index >= 0 && index < Count()) {
        m_store->erase(IterAt(index));
    }
}

int DirectoryListBox::Count() const {
    return static_cast<int>(m_store->children().size());
}

std::string DirectoryListBox::Text(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    const Glib::ustring text = (*IterAt(index))[m_columns.text];
    return text.raw();
}

int DirectoryListBox::Selected() const {
    // get_selection is not const, hence the cast; the store is flat, so the path's first index is
    // the row.
    const auto iter = const_cast<DirectoryListBox*>(this)->get_selection()->get_selected();
    if (!iter) {
        return -1;
    }
    return m_store->get_path(iter)[0];
}

void DirectoryListBox::Select(int index) {
    SignalGuard quiet(m_quiet);
    // The program's own selection is not a find's, unless it keeps the row
    // selected already (an entry rewritten in place).
    if (index < 0 || index >= Count()) {
        index = -1;
    }
    // Reselecting the row that is already selected (for example after Replace) keeps a find's
    // flag.
    if (index != Selected()) {
        m_foundNotOpened = false;
    }
    auto selection = get_selection();
    if (index < 0 || index >= Count()) {
        selection->unselect_all();
        return;
    }
    const Gtk::TreeModel::Path path(std::to_string(index));
    selection->select(path);
    set_cursor(path);
    scroll_to_row(path);
}

std::vector<std::string> DirectoryListBox::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(Count()));
    // The texts come back in store order, which is the list's display order.
    for (const auto& row : m_store->children()) {
        const Glib::ustring text = row[m_columns.text];
        texts.push_back(text.raw());
    }
    return texts;
}

} // namespace vantorel
