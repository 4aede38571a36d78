#pragma once

#include <gtkmm/window.h>

namespace vantorel {

// Gives window the program's icon in every size it ships, and makes them the
// default of the windows made after it.
void SetProgramIcons(Gtk::Window& window);

} // namespace vantorel
