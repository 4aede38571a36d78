#pragma once

// The main window's menu bar as the user meets it: its menus and their items
// by the labels shown, and an item chosen the way a click on it chooses it.

#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <string>
#include <utility>
#include <vector>

namespace vantorel::test {

// The window's menu bar (the first one in it), or nullptr.
Gtk::MenuBar* FindMenuBar(Gtk::Window& window);

// Every item of every menu, as (menu label, item label) with the mnemonic
// underscores kept, in the order the menus show them.
std::vector<std::pair<std::string, std::string>> MenuBarItems(Gtk::MenuBar& bar);

// The menu's item with this label (mnemonic underscore kept), or nullptr.
Gtk::MenuItem* FindMenuItem(Gtk::MenuBar& bar, const std::string& menu, const std::string& item);

// Opens the menu and activates its item as the user's click does: the menu is
// selected in the bar, its item activated through the menu, which closes
// before the command runs. A modal dialog the command shows runs inside this
// call. False when there is no such menu or item, or it cannot be chosen.
bool ChooseMenuItem(Gtk::MenuBar& bar, const std::string& menu, const std::string& item);
// The same on the window's menu bar; the test fails when the item cannot be chosen.
void ChooseCommand(Gtk::Window& window, const std::string& menu, const std::string& item);

} // namespace vantorel::test
