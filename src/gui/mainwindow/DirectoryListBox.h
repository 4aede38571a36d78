#pragma once

#include <gtkmm/liststore.h>
#include "widgets/FocusQuietTreeView.h"

#include <functional>
#include <string>
#include <vector>

namespace vantorel {

// The directory list: one column of texts in insertion order, single selection.
// The user's selection changes reach the handler given to SetSelectionHandler;
// changes made through this class's own operations, or by the focus arriving,
// never do.
//
// Typing in the list (or StartFind) opens the list's interactive search, which
// finds a piece of a directory name anywhere, case and accents ignored. A find
// moves the cursor and the selection quietly, whether it matches, misses (the
// selection is cleared) or is left with Escape; the row found reaches the
// handler when the user activates it (Return, a double click, or a click on
// it once the search has ended).
class DirectoryListBox : public FocusQuietTreeView {
public:
    DirectoryListBox();

    void SetSelectionHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    // Asked for a row's context menu (right click, the Menu key or Shift+F10):
    // the row, and the event that asked for it (null from the keyboard).
    void SetRowMenuHandler(std::function<void(int row, const GdkEvent* event)> handler) {
        m_rowMenuHandler = std::move(handler);
    }
    // Gives the host a row's tooltip names (the submission address's host).
    void SetHostSource(std::function<std::string(int row)> source) { m_hostSource = std::move(source); }
    // Tells whether a row's directory is skipped for the current profile.
    void SetSkippedSource(std::function<bool(int row)> source) { m_skippedSource = std::move(source); }
    // Gives a row's status for the current profile ("pending, 12 days"; "": none).
    void SetStatusSource(std::function<std::string(int row)> source) { m_statusSource = std::move(source); }

    // Selects the entry as the user's click does: the handler runs.
    void SelectAsUser(int index);
    // Opens the interactive search, as typing in the list does.
    void StartFind();
    // Whether the search text matches the entry's directory name.
    static bool FindMatches(const std::string& searchText, const std::string& entry);
    // The tooltip of a row: its whole text, then its host when the list cuts
    // the text off, its status on a line of its own, and "skipped" on a last
    // line for a skipped row; "" (no tooltip) when the whole text shows and
    // there is neither a status nor a skip to tell.
    std::string TooltipText(int row);
    // The row the keyboard cursor is on, -1 when none.
    int GetCursorRow();
    // Whether the selection (or its absence) is a find's that nothing has
    // opened since: it is then not the entry the user works on.
    bool FindMovedSelection() const { return m_foundNotOpened; }
    // The list's interactive search window while it is shown, else null.
    // Every selection change made meanwhile is the search's (the user's click
    // closes it first).
    Gtk::Window* SearchWindow() const;
    bool SearchShown() const { return SearchWindow() != nullptr; }

    // Replaces every entry at once (much faster than one Append each for a
    // long list: the view is told only once).
    void SetTexts(const std::vector<std::string>& texts);
    void Append(const std::string& text);
    void Insert(int index, const std::string& text);
    // Gives the entry a new text in place; the selection stays as it is.
    void Replace(int index, const std::string& text);
    void Remove(int index);
    int Count() const;
    std::string Text(int index) const;
    // -1 when nothing is selected.
    int Selected() const;
    // Selects the entry (or nothing for -1) without running the handler.
    void Select(int index);
    std::vector<std::string> Texts() const;

private:
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns() { add(text); }
        Gtk::TreeModelColumn<Glib::ustring> text;
    };

    void OnSelectionChanged();
    void OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
    bool OnSearchEqual(const Glib::ustring& key, const Gtk::TreeModel::iterator& iter);
    bool OnQueryTooltip(int x, int y, bool keyboardTip, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    bool on_button_press_event(GdkEventButton* event) override;
    bool OnPopupMenu();
    // Opens the selected row when a find moved the selection there and nothing opened it yet.
    bool OpenFoundRow();
    Gtk::TreeModel::iterator IterAt(int index) const;
    // Makes the column wide enough for these texts as well.
    void WidenColumnFor(const std::vector<std::string>& texts);

    Columns m_columns;
    Glib::RefPtr<Gtk::ListStore> m_store;
    std::function<void()> m_handler;
    std::function<void(int, const GdkEvent*)> m_rowMenuHandler;
    std::function<std::string(int)> m_hostSource;
    std::function<bool(int)> m_skippedSource;
    std::function<std::string(int)> m_statusSource;
    int m_columnWidth = 0; // the widest text measured, in pixels
    int m_quiet = 0; // > 0 while our own operations change the selection
    // The selection is a find's, not yet opened.
    bool m_foundNotOpened = false;
};

} // namespace vantorel
