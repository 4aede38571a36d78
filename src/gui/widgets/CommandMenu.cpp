/*
 * Turns a command table into menus under a menu bar. Rows with the same menu name share one
 * submenu, made when that name first appears. Every accelerator joins one group that is added to
 * the window. The items whose rows need the database are collected and returned, so the caller can
 * enable or disable them.
 */
#include "widgets/CommandMenu.h"

#include <gtkmm/accelgroup.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
#include <utility>

namespace vantorel {

std::vector<Gtk::Widget*> BuildCommandMenus(Gtk::MenuBar& menuBar, Gtk::Window& window, const CommandTable& table) {
    std::vector<Gtk::Widget*> needDatabase;
    auto accelerators = Gtk::AccelGroup::create();
    window.add_accel_group(accelerators);
    std::vector<std::pair<std::string, Gtk::Menu*>> menus; // in the order they first appear
    for (const Command& command : table) {
        // The menu is looked up by name for each row, so rows of one menu need not be adjacent:
        // the rows Settings, File, Settings put both Settings items in the first menu.
        auto found = std::find_if(menus.begin(), menus.end(), [&](const auto& menu) { return menu.first == command.menu; });
        if (found == menus.end()) {
            auto* top = Gtk::manage(new Gtk::MenuItem(command.menu, true));
            auto* menu = Gtk::manage(new Gtk::Menu());
            top->set_submenu(*menu);
            menuBar.append(*top);
            found = menus.insert(menus.end(), {command.menu, menu});
        }
        Gtk::Menu* current = found->second;
        Gtk::MenuItem* item = nullptr;
        if (command.toggled) {
            auto* check = Gtk::manage(new Gtk::CheckMenuItem(command.label, true));
            check->set_active(command.active); // before the handler: building the menu changes nothing
            check->signal_toggled().connect([check, toggled = command.toggled] { toggled(check->get_active()); });
            item = check;
        } else {
            item = Gtk::manage(new Gtk::MenuItem(command.label, true));
            item->signal_activate().connect(command.action);
        }
        if (!command.accelerator.empty()) {
            guint key = 0;
            Gdk::ModifierType modifiers{};
            Gtk::AccelGroup::parse(command.accelerator, key, modifiers);
            item->add_accelerator("activate", accelerators, key, modifiers, Gtk::ACCEL_VISIBLE);
        }
        current->append(*item);
        // These are collected as plain widgets, so the caller can set the sensitivity of check
        // items and plain items alike.
        if (command.needsDatabase) {
            needDatabase.push_back(item);
        }
    }
    return needDatabase;
}

} // namespace vantorel
