#pragma once

#include <gtkmm/liststore.h>

#include <string>
#include <vector>

namespace vantorel {

// The model of a list of profile names as the user sees it: kept in
// alphabetical order with letter case ignored (CompareProfileNames), one row
// per name, duplicates included. Each row keeps the name's bytes exactly (a
// name read from the state file need not be valid UTF-8) beside the text a
// view displays for it.
class ProfileNameStore {
public:
    ProfileNameStore();

    Glib::RefPtr<Gtk::ListStore> Model() const { return m_store; }
    // The column a view shows.
    const Gtk::TreeModelColumn<Glib::ustring>& DisplayColumn() const { return m_columns.display; }

    // Adds a row at the name's sorted place: after every row that sorts before
    // it or equal to it.
    Gtk::TreeModel::iterator Insert(const std::string& name);
    void Erase(const Gtk::TreeModel::iterator& row) { m_store->erase(row); }
    std::string Name(const Gtk::TreeModel::iterator& row) const { return (*row).get_value(m_columns.raw); }
    // The names top to bottom.
    std::vector<std::string> Names() const;

private:
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns() {
            add(raw);
            add(display);
        }
        Gtk::TreeModelColumn<std::string> raw;
        Gtk::TreeModelColumn<Glib::ustring> display;
    };

    Columns m_columns;
    Glib::RefPtr<Gtk::ListStore> m_store;
};

} // namespace vantorel
