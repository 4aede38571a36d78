#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantorel {

// One command of the main window's menu bar, as the subsystem that carries it
// out describes it. The window builds its menus from these rows, in order.
struct Command {
    std::string menu;        // the menu bar entry, with its mnemonic ("_Directories")
    std::string label;       // the item, with its mnemonic ("_Find…")
    std::string accelerator; // GTK's syntax ("<Control>f"); empty: none
    bool needsDatabase = false; // insensitive until the directory database is in
    std::function<void()> action;
    // When given, the item is a check item, off at first unless active says
    // otherwise, and this hears each change of its state (action is then not used).
    std::function<void(bool active)> toggled = {};
    bool active = false; // a check item's state when the menu is built
};

using CommandTable = std::vector<Command>;

// Appends rows to table.
inline void AddCommands(CommandTable& table, CommandTable rows) {
    for (Command& row : rows) {
        table.push_back(std::move(row));
    }
}

} // namespace vantorel
