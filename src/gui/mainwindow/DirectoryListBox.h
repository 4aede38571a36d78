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
class DirectoryListBox : public FocusQuietTreeView {
public:
    DirectoryListBox();

    void SetSelectionHandler(std::function<void()> handler) { m_handler = std::move(handler); }

    // Replaces every entry at once (much faster than one AddString each for a
    // long list: the view is told only once).
    void SetStrings(const std::vector<std::string>& texts);
    void AddString(const std::string& text);
    void InsertString(int index, const std::string& text);
    void DeleteString(int index);
    int GetCount() const;
    std::string GetText(int index) const;
    // -1 when nothing is selected.
    int GetCurSel() const;
    // Selects the entry (or nothing for -1) without running the handler.
    void SetCurSel(int index);
    std::vector<std::string> GetAllTexts() const;

private:
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns() { add(text); }
        Gtk::TreeModelColumn<Glib::ustring> text;
    };

    void OnSelectionChanged();
    Gtk::TreeModel::iterator IterAt(int index) const;

    Columns m_columns;
    Glib::RefPtr<Gtk::ListStore> m_store;
    std::function<void()> m_handler;
    int m_quiet = 0; // > 0 while our own operations change the selection
};

} // namespace vantorel
