/*
 * Helpers for the profile dialogs: one turns profile bytes into text GTK can display, the other
 * steps the keyboard focus through a fixed list of widgets.
 */
#include "profiles/ProfileDialogSupport.h"

#include <glib.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "platform/GLibPointers.h"
#include "widgets/FocusOrder.h"

namespace vantorel {

Glib::ustring DisplayableText(const std::string& raw) {
    // The owning pointer frees GLib's repaired copy once the ustring has been built from it.
    const GMemoryPtr<gchar> valid(g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size())));
    return Glib::ustring(valid.get());
}

bool MoveFocusInOrder(Gtk::Window& window, const std::vector<Gtk::Widget*>& order, Gtk::DirectionType direction) {
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) {
        return false;
    }
    const Gtk::Widget* focus = window.get_focus();
    // One step is tried only from a widget in order; otherwise, or past the end, the focus is
    // cleared and the first widget in that direction gets it.
    if (IndexHoldingFocus(order, focus) >= 0 && FocusNextInOrder(order, focus, direction)) {
        return true;
    }
    // Past either end: start again from the other end, as a dialog does.
    window.unset_focus();
    return FocusNextInOrder(order, nullptr, direction);
}

} // namespace vantorel
