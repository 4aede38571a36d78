#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/enums.h>

#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace vantorel {

// A profile text as GTK can show it: the text itself when it is valid UTF-8,
// otherwise with each invalid sequence replaced. Profile texts come from the
// state file as bytes and are not guaranteed to be UTF-8.
Glib::ustring DisplayableText(const std::string& raw);

// Moves the keyboard focus of window one step through order (buttons, or
// containers that move the focus among their own children), wrapping around
// at either end, the way a dialog template's tab order works. Only the two tab
// directions are handled; returns false for any other direction, so the
// caller's default handling runs.
bool MoveFocusInOrder(Gtk::Window& window, const std::vector<Gtk::Widget*>& order, Gtk::DirectionType direction);

} // namespace vantorel
