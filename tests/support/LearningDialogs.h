#pragma once

// The learning dialogs' parts, found as the user finds them: by their
// accessible names and the kind of control they are.

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

namespace vantorel::test {

// The table of the form's fields in the dialog that lists a directory's items
// (its columns: Include, Field, Index, Value, Note).
inline Gtk::TreeView* FormFieldsOf(Gtk::Dialog& dialog) {
    auto* view = dynamic_cast<Gtk::TreeView*>(FindWidgetByName(dialog, "Form fields"));
    EXPECT_NE(view, nullptr) << "no table of form fields in " << dialog.get_title();
    return view;
}
constexpr int kIncludeColumn = 0;
constexpr int kValueColumn = 3;

// The success text's box in the Success Text dialog.
inline Gtk::Entry* SuccessTextEntryOf(Gtk::Dialog& dialog) {
    auto* entry = dynamic_cast<Gtk::Entry*>(FindWidgetByName(dialog, "Success text"));
    EXPECT_NE(entry, nullptr) << "no success text box in " << dialog.get_title();
    return entry;
}

// The "went through: mark it sent" check box of the Success Text dialog.
inline Gtk::CheckButton* WentThroughBoxOf(Gtk::Dialog& dialog) {
    auto* box = dynamic_cast<Gtk::CheckButton*>(
        FindWidgetWhere(dialog, [](Gtk::Widget& w) { return dynamic_cast<Gtk::CheckButton*>(&w) != nullptr; }));
    EXPECT_NE(box, nullptr) << "no check box in " << dialog.get_title();
    return box;
}

} // namespace vantorel::test
