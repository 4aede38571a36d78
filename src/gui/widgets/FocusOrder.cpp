#include "widgets/FocusOrder.h"

#include <gtkmm/widget.h>

namespace vantorel {

int IndexHoldingFocus(const std::vector<Gtk::Widget*>& order, const Gtk::Widget* focus) {
    if (focus == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (focus == order[i] || focus->is_ancestor(*order[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool FocusNextInOrder(const std::vector<Gtk::Widget*>& order, const Gtk::Widget* focus, Gtk::DirectionType direction) {
    const int count = static_cast<int>(order.size());
    const int step = direction == Gtk::DIR_TAB_BACKWARD ? -1 : 1;
    // child_focus() on an entry that does not hold the focus enters it from
    // the side the direction comes from (a container at its first or last
    // focusable child); hidden and insensitive entries refuse.
    const auto focusFrom = [&](int first) {
        for (int i = first; i >= 0 && i < count; i += step) {
            if (order[static_cast<std::size_t>(i)]->child_focus(direction)) {
                return true;
            }
        }
        return false;
    };
    const int current = IndexHoldingFocus(order, focus);
    if (current < 0) {
        return focusFrom(step > 0 ? 0 : count - 1);
    }
    // A container that holds the focus moves it among its own children first.
    // A widget that is the focus itself is passed by: asked to focus, it
    // would take the focus again while its window is inactive.
    Gtk::Widget* holder = order[static_cast<std::size_t>(current)];
    if (holder != focus && holder->child_focus(direction)) {
        return true;
    }
    return focusFrom(current + step);
}

} // namespace vantorel
