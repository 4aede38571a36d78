/*
 * Acts on a shown GTK dialog as a user would, finding its widgets by accessible name, label or
 * type. Entries and buttons are found through FindWidgetByName, the dialog's list is its first
 * tree view found depth first, and a drop-down is found by walking up from its entry. A missing
 * entry or button adds a test failure and the test goes on, while a dialog without a list throws
 * std::runtime_error.
 */
#include "support/ProfileDialogActions.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"

namespace vantorel::test {

Gtk::Entry* FindEntry(Gtk::Dialog& dialog, const std::string& name) {
    return dynamic_cast<Gtk::Entry*>(FindWidgetByName(dialog, name));
}

void ClickButton(Gtk::Dialog& dialog, const std::string& label) {
    auto* button = dynamic_cast<Gtk::Button*>(FindWidgetByName(dialog, label));
    if (button == nullptr) {
        ADD_FAILURE() << "no button " << label << " in " << dialog.get_title();
        return;
    }
    // clicked() emits the button's clicked signal, so its handlers run as they would for a real
    // click.
    button->clicked();
}

void TypeInto(Gtk::Dialog& dialog, const std::map<std::string, std::string>& texts) {
    for (const auto& [name, text] : texts) {
        Gtk::Entry* entry = FindEntry(dialog, name);
        if (entry == nullptr) {
            ADD_FAILURE() << "no entry named " << name << " in " << dialog.get_title();
            continue;
        }
        entry->set_text(text);
    }
}

std::string DescribeFocus(Gtk::Window& window) {
    Gtk::Widget* focus = window.get_focus();
    if (focus == nullptr) {
        return "(none)";
    }
    if (auto* button = dynamic_cast<Gtk::Button*>(focus)) {
        return button->get_label();
    }
    // Any other focused widget is named through its accessible object.
    return focus->get_accessible()->get_name();
}

namespace {

Gtk::TreeView& ListOf(Gtk::Dialog& dialog) {
    auto* list = FindFirst<Gtk::TreeView>(dialog);
    if (list == nullptr) {
        throw std::runtime_error("the dialog has no list");
    }
    return *list;
}

// The text a row shows: its last column, the one the view displays.
std::string RowText(const Gtk::TreeModel::Row& row, int column) {
    Glib::ustring text;
    row.get_value(column, text);
    return text.raw();
}

} // namespace

std::vector<std::string> ListEntries(Gtk::Dialog& dialog) {
    const auto model = ListOf(dialog).get_model();
    std::vector<std::string> entries;
    for (const auto& row : model->children()) {
        // The last column is read for every row, so in a model with two columns, say, each entry
        // is the text of column 1.
        entries.push_back(RowText(row, model->get_n_columns() - 1));
    }
    return entries;
}

std::optional<size_t> SelectedListEntry(Gtk::Dialog& dialog) {
    Gtk::TreeView& list = ListOf(dialog);
    const auto row = list.get_selection()->get_selected();
    if (!row) {
        return std::nullopt;
    }
    // The path's first index is the row's place among the top-level rows, which is its place in
    // the list as shown.
    return static_cast<size_t>(list.get_model()->get_path(row)[0]);
}

bool SelectListEntry(Gtk::Dialog& dialog, size_t index) {
    Gtk::TreeView& list = ListOf(dialog);
    const auto rows = list.get_model()->children();
    // An index past the end clears the selection, so the list is left with nothing selected and
    // false comes back.
    if (index >= rows.size()) {
        list.get_selection()->unselect_all();
        return false;
    }
    list.get_selection()->select(rows[static_cast<unsigned>(index)]);
    return true;
}

bool SelectListEntry(Gtk::Dialog& dialog, const std::string& text) {
    const std::vector<std::string> entries = ListEntries(dialog);
    const auto at = std::find(entries.begin(), entries.end(), text);
    // Only the first match counts when several entries show the same text.
    return at != entries.end() && SelectListEntry(dialog, static_cast<size_t>(at - entries.begin()));
}

Gtk::ComboBoxText* FindDropDown(Gtk::Dialog& dialog, const std::string& name) {
    // The entry sits inside the combo box's own box, next to its button.
    for (Gtk::Widget* up = FindEntry(dialog, name); up != nullptr; up = up->get_parent()) {
        if (auto* dropDown = dynamic_cast<Gtk::ComboBoxText*>(up)) {
            return dropDown;
        }
    }
    return nullptr;
}

std::vector<std::string> DropDownTexts(Gtk::ComboBoxText& dropDown) {
    std::vector<std::string> texts;
    for (const auto& row : dropDown.get_model()->children()) {
        texts.push_back(RowText(row, 0));
    }
    return texts;
}

bool PickFromDropDown(Gtk::Dialog& dialog, const std::string& name, const std::string& text) {
    Gtk::ComboBoxText* dropDown = FindDropDown(dialog, name);
    if (dropDown == nullptr) {
        return false;
    }
    const std::vector<std::string> texts = DropDownTexts(*dropDown);
    const auto at = std::find(texts.begin(), texts.end(), text);
    if (at == texts.end()) {
        return false;
    }
    // Setting the active row by its place in the list picks it, as a click on that row would.
    dropDown->set_active(static_cast<int>(at - texts.begin()));
    return true;
}

} // namespace vantorel::test
