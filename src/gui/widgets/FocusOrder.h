#pragma once

#include <gtkmm/enums.h>

#include <vector>

namespace Gtk {
class Widget;
} // namespace Gtk

namespace vantorel {

// The index of the entry of order that is the focus widget or holds it; -1
// when none does (or focus is null).
int IndexHoldingFocus(const std::vector<Gtk::Widget*>& order, const Gtk::Widget* focus);

// One tab step through order, the way a dialog template's tab order works:
// the entry that holds the focus widget first moves the focus among its own
// children, then the entries after it in the direction of the step are
// offered the focus one by one (hidden and insensitive ones refuse). With no
// entry holding the focus, the offers start at the end the step comes from.
// Returns false when no entry took the focus, so that the caller can go on
// past the end of its order. Only the two tab directions are meaningful.
bool FocusNextInOrder(const std::vector<Gtk::Widget*>& order, const Gtk::Widget* focus, Gtk::DirectionType direction);

} // namespace vantorel
