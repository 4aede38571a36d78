#include "profiles/ProfileDialogSupport.h"

#include <glib.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>

namespace vantorel {

namespace {

// The index of the entry of order that holds the focus widget, or -1.
int IndexHoldingFocus(const Gtk::Window& window, const std::vector<Gtk::Widget*>& order) {
    const Gtk::Widget* focus = window.get_focus();
    if (focus == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        if (focus == order[i] || focus->is_ancestor(*order[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

Glib::ustring DisplayableText(const std::string& raw) {
    const std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size())), &g_free);
    return Glib::ustring(valid.get());
}

bool MoveFocusInOrder(Gtk::Window& window, const std::vector<Gtk::Widget*>& order, Gtk::DirectionType direction) {
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) {
        return false;
    }
    const int count = static_cast<int>(order.size());
    const int step = direction == Gtk::DIR_TAB_FORWARD ? 1 : -1;
    // child_focus() on an entry that does not hold the focus enters it from
    // the side the direction comes from (a container at its first or last
    // focusable child); hidden and insensitive entries refuse.
    const auto focusFrom = [&](int first) {
        for (int i = first; i >= 0 && i < count; i += step) {
            if (order[static_cast<size_t>(i)]->child_focus(direction)) {
                return true;
            }
        }
        return false;
    };
    const int current = IndexHoldingFocus(window, order);
    if (current >= 0) {
        // A container that holds the focus moves it among its own children
        // first. A widget that is the focus itself is passed by: asked to
        // focus, it would take the focus again while its window is inactive.
        Gtk::Widget* holder = order[static_cast<size_t>(current)];
        const bool moved = holder != window.get_focus() && holder->child_focus(direction);
        if (moved || focusFrom(current + step)) {
            return true;
        }
    }
    // Past either end: start again from the other end, as a dialog does.
    window.unset_focus();
    return focusFrom(step > 0 ? 0 : count - 1);
}

} // namespace vantorel
