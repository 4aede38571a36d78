#pragma once

// Helpers shared by the profile dialog tests: acting on a shown dialog as the
// user would.

#include <gdk/gdk.h>
#include <gtkmm.h>

#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::test {

// The entry of dialog with the given accessible name, or nullptr.
Gtk::Entry* FindEntry(Gtk::Dialog& dialog, const std::string& name);

// Clicks the button of dialog with the given label (a failure when missing).
void ClickButton(Gtk::Dialog& dialog, const std::string& label);

// Replaces the text of each named entry (a failure when one is missing).
void TypeInto(Gtk::Dialog& dialog, const std::map<std::string, std::string>& texts);

// What a focused widget is called: a button's label, otherwise its accessible name.
std::string DescribeFocus(Gtk::Window& window);

// One way for the user to leave a dialog, and the response it gives.
struct Ending {
    const char* name;
    std::function<void(Gtk::Dialog&)> act;
    int expectedResult;
};

inline std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
    return info.param.name;
}

// The list of a dialog (its first tree view), as the user reads and uses it:
// the entries top to bottom, the selected one, and a selection made by hand.
std::vector<std::string> ListEntries(Gtk::Dialog& dialog);
std::optional<size_t> SelectedListEntry(Gtk::Dialog& dialog);
// Selects the first entry with this text; false when there is none.
bool SelectListEntry(Gtk::Dialog& dialog, const std::string& text);
// Selects the entry at index (none when out of range); false when nothing is selected.
bool SelectListEntry(Gtk::Dialog& dialog, size_t index);

// The drop-down (a combo box with an entry) whose entry has this accessible
// name, or nullptr; its list's texts, top to bottom; and a pick from its list
// as a click on the row makes it (false when the list does not offer text).
Gtk::ComboBoxText* FindDropDown(Gtk::Dialog& dialog, const std::string& name);
std::vector<std::string> DropDownTexts(Gtk::ComboBoxText& dropDown);
bool PickFromDropDown(Gtk::Dialog& dialog, const std::string& name, const std::string& text);

// The first descendant of root of type T, depth first, or nullptr.
template <typename T> T* FindFirst(Gtk::Widget& root) {
    if (auto* found = dynamic_cast<T*>(&root)) {
        return found;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (T* found = FindFirst<T>(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace vantorel::test
