#pragma once

#include <gtkmm/menubar.h>
#include <gtkmm/window.h>

#include <vector>

#include "widgets/Command.h"

namespace vantorel {

// Fills menuBar from the table: a menu for each menu name, in the order the
// names first appear, and in it an item for each of its rows in table order, its accelerator added to window. Returns
// the items of the rows that need the database.
std::vector<Gtk::Widget*> BuildCommandMenus(Gtk::MenuBar& menuBar, Gtk::Window& window, const CommandTable& table);

} // namespace vantorel
