/*
 * Finds a window's menu bar by walking its widget tree, lists and looks up menu items by their
 * shown labels, and chooses an item by driving the GTK menu shell the way a click does.
 * ItemLabelled matches only the direct children of one shell, so lookups go in two steps: the
 * title in the bar, then the item in that title's submenu. ChooseCommand wraps the lookup and the
 * choice in a gtest expectation.
 */
#include "support/MenuBarActions.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

namespace vantorel::test {

namespace {

Gtk::MenuItem* ItemLabelled(Gtk::MenuShell& shell, const std::string& label) {
    for (Gtk::Widget* child : shell.get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        // The label is compared exactly, mnemonic underscore included; the first matching direct
        // child wins.
        if (item != nullptr && item->get_label() == label) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

Gtk::MenuBar* FindMenuBar(Gtk::Window& window) {
    // An explicit stack stands in for recursion; the search stops at the first menu bar popped.
    std::vector<Gtk::Widget*> stack{&window};
    while (!stack.empty()) {
        Gtk::Widget* widget = stack.back();
        stack.pop_back();
        if (auto* bar = dynamic_cast<Gtk::MenuBar*>(widget)) {
            return bar;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (Gtk::Widget* child : container->get_children()) {
                stack.push_back(child);
            }
        }
    }
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> MenuBarItems(Gtk::MenuBar& bar) {
    std::vector<std::pair<std::string, std::string>> items;
    for (Gtk::Widget* child : bar.get_children()) {
        auto* top = dynamic_cast<Gtk::MenuItem*>(child);
        // A title with no submenu has no commands to list, so it is skipped.
        if (top == nullptr || top->get_submenu() == nullptr) {
            continue;
        }
        for (Gtk::Widget* entry : top->get_submenu()->get_children()) {
            // Separators are no commands.
            auto* item = dynamic_cast<Gtk::MenuItem*>(entry);
            if (item != nullptr && !item->get_label().empty()) {
                items.emplace_back(top->get_label(), item->get_label());
            }
        }
    }
    return items;
}

Gtk::MenuItem* FindMenuItem(Gtk::MenuBar& bar, const std::string& menu, const std::string& item) {
    Gtk::MenuItem* top = ItemLabelled(bar, menu);
    Gtk::Menu* submenu = top != nullptr ? top->get_submenu() : nullptr;
    // Null when either the title or its submenu is missing.
    return submenu != nullptr ? ItemLabelled(*submenu, item) : nullptr;
}

bool ChooseMenuItem(Gtk::MenuBar& bar, const std::string& menu, const std::string& item) {
    Gtk::MenuItem* top = ItemLabelled(bar, menu);
    Gtk::Menu* submenu = top != nullptr ? top->get_submenu() : nullptr;
    Gtk::MenuItem* entry = FindMenuItem(bar, menu, item);
    // A hidden or insensitive item cannot be clicked by a user, so it is refused before the bar is
    // touched.
    if (entry == nullptr || !entry->is_sensitive() || !entry->get_visible()) {
        return false;
    }
    // The pointer on the menu's title: the bar selects it and opens its menu.
    gtk_menu_shell_select_item(GTK_MENU_SHELL(bar.gobj()), GTK_WIDGET(top->gobj()));
    // The click on the item: the menus close, then the item is activated.
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(submenu->gobj()), GTK_WIDGET(entry->gobj()), TRUE);
    // The bar is deactivated afterwards so that no title stays selected once the command has run.
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar.gobj()));
    return true;
}

void ChooseCommand(Gtk::Window& window, const std::string& menu, const std::string& item) {
    Gtk::MenuBar* bar = FindMenuBar(window);
    // The && stops at a missing bar, so no choice is tried; the failure message names the path as
    // "menu > item".
    EXPECT_TRUE(bar != nullptr && ChooseMenuItem(*bar, menu, item)) << menu << " > " << item << " cannot be chosen";
}

} // namespace vantorel::test
