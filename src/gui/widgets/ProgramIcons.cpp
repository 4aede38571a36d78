/*
 * Loads the program's icon in five sizes from the GResource bundle and sets them on one window and
 * as the default for later windows.
 */
#include "widgets/ProgramIcons.h"

#include <gdkmm/pixbuf.h>

#include <string>
#include <vector>

namespace vantorel {

void SetProgramIcons(Gtk::Window& window) {
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons;
    for (const char* size : {"16", "32", "48", "64", "128"}) {
        icons.push_back(
            Gdk::Pixbuf::create_from_resource(std::string("/org/vantorel/Vantorel/icons/vantorel-") + size + ".png"));
    }
    window.set_icon_list(icons);
    Gtk::Window::set_default_icon_list(icons);
}

} // namespace vantorel
