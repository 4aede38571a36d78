/*
 * Builds a fixed row context menu whose items call the owner's Commands with the row the menu was
 * last opened for. The constructor creates the items once and keeps pointers to those whose
 * sensitivity changes. PopupFor must run before an item fires: it records the row, enables items
 * from the row's state and shows the menu.
 */
#include "mainwindow/DirectoryRowMenu.h"

#include <gtkmm/separatormenuitem.h>

namespace vantorel {

DirectoryRowMenu::DirectoryRowMenu(Commands commands) : m_commands(std::move(commands)) {
    AddItem("_Open", m_commands.open);
    // AddItem reads from m_commands, which the initializer list has already filled; commands is
    // moved-from here, so its members must not be passed.
    m_openInBrowser = &AddItem("Open in _Web Browser", m_commands.openInBrowser);
    m_copyAddress = &AddItem("_Copy Submission Address", m_commands.copyAddress);
    append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    m_markSent = &AddItem("Mark as _Sent", m_commands.markSent);
    m_markNotSent = &AddItem("Mark as _Not Sent", m_commands.markNotSent);
    append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    m_skip = &AddItem("S_kip for This Profile", m_commands.skip);
    m_dontSkip = &AddItem("_Don't Skip", m_commands.dontSkip);
    get_accessible()->set_name("Directory actions");
    show_all_children();
}

Gtk::MenuItem& DirectoryRowMenu::AddItem(const char* label, const std::function<void(int)>& command) {
    auto* item = Gtk::manage(new Gtk::MenuItem(label, true));
    // The lambda refers to the Commands member, not a copy, and checks it for emptiness at each
    // activation, so an unset command does nothing.
    item->signal_activate().connect([this, &command] {
        if (command) {
            command(m_row);
        }
    });
    append(*item);
    return *item;
}

void DirectoryRowMenu::PopupFor(Gtk::Widget& list, int row, const GdkEvent* event, bool canMark, bool sent,
                                bool skipped, bool hasWebAddress) {
    m_row = row;
    m_openInBrowser->set_sensitive(hasWebAddress);
    m_copyAddress->set_sensitive(hasWebAddress);
    // For example canMark true and sent false enables "Mark as Sent" and disables "Mark as Not
    // Sent"; canMark false disables all four marking items.
    m_markSent->set_sensitive(canMark && !sent);
    m_markNotSent->set_sensitive(canMark && sent);
    m_skip->set_sensitive(canMark && !skipped);
    m_dontSkip->set_sensitive(canMark && skipped);
    // The menu is attached only on its first popup, so later calls with another list widget keep
    // the first one.
    if (get_attach_widget() == nullptr) {
        attach_to_widget(list);
    }
    if (event != nullptr) {
        popup_at_pointer(event);
        return;
    }
    popup_at_widget(&list, Gdk::GRAVITY_CENTER, Gdk::GRAVITY_NORTH_WEST, nullptr);
}

} // namespace vantorel
