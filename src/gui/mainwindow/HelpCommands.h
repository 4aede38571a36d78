#pragma once

#include <gtkmm/window.h>

#include "browser/CBrowserCtrl.h"
#include "widgets/Command.h"

namespace vantorel {

// The Help menu: the user guide and the support page open in the browser;
// About shows the program's box.
class HelpCommands {
public:
    HelpCommands(Gtk::Window& parent, CBrowserCtrl& browser) : m_parent(parent), m_browser(browser) {}

    CommandTable Commands();

private:
    Gtk::Window& m_parent;
    CBrowserCtrl& m_browser;
};

} // namespace vantorel
