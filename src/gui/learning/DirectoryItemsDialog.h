#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <string>
#include <vector>

#include "directorydb/OwnDirectoryFile.h"

namespace vantorel {

// The check box of Add Directory and Learn This Form that makes a learned
// form fill every directory with the same form.
extern const char kSameFormLabel[];
// Its tooltip, saying what it does.
extern const char kSameFormTip[];

// One row of the items table: the item, a note on where its value came from,
// and whether it is to be kept.
struct ItemRow {
    OwnDirectoryItem item;
    std::string note;
    bool include = true;
};

// A table of a directory's form items: field, index, value (editable), an
// include check box and a note. Learn This Form shows it as a preview of what
// was learned; Edit Own Directory shows it below the directory's name,
// submission page and success text, which can be edited too.
class DirectoryItemsDialog : public Gtk::Dialog {
public:
    // With directory, the dialog edits that directory's name, address and
    // success text as well; without, it shows the items only.
    DirectoryItemsDialog(Gtk::Window& parent, const std::string& title, const std::string& intro,
                          const std::vector<ItemRow>& rows, const OwnDirectory* directory = nullptr);

    // Runs the dialog until it is cancelled or answered OK with what refusal
    // accepts ("" for it; the reason, which the dialog shows, otherwise).
    bool RunModal(const std::function<std::string()>& refusal);

    // The rows as the user left them, the included ones only.
    std::vector<OwnDirectoryItem> IncludedItems() const;
    // The directory's fields as the user left them (when edited).
    std::string Name() const { return m_name.get_text(); }
    std::string Address() const { return m_address.get_text(); }
    std::string SuccessText() const { return m_success.get_text(); }


    // Shows the "use this for every directory with the same form" check box
    // (Learn This Form), ticked or not.
    void OfferSameForm(bool active);
    Gtk::CheckButton& SameFormCheck() { return m_sameForm; }

private:
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns() {
            add(include);
            add(name);
            add(index);
            add(value);
            add(note);
        }
        Gtk::TreeModelColumn<bool> include;
        Gtk::TreeModelColumn<Glib::ustring> name;
        Gtk::TreeModelColumn<int> index;
        Gtk::TreeModelColumn<Glib::ustring> value;
        Gtk::TreeModelColumn<Glib::ustring> note;
    };

    void AddDirectoryFields(const OwnDirectory& directory);
    void AddEntry(const char* label, Gtk::Entry& entry, const std::string& text, int row);

    Columns m_columns;
    Glib::RefPtr<Gtk::ListStore> m_store;
    Gtk::Label m_intro;
    Gtk::Grid m_fields;
    Gtk::Entry m_name;
    Gtk::Entry m_address;
    Gtk::Entry m_success;
    Gtk::ScrolledWindow m_scroller;
    Gtk::Label m_reason;
    Gtk::CheckButton m_sameForm{kSameFormLabel, true};
    Gtk::TreeView m_view;
};

} // namespace vantorel
