/*
 * A layout that lets its owner reposition children on every resize and steers Tab focus through
 * the order in which PutInOrder added the children.
 */
#include "mainwindow/TemplateOrderLayout.h"

#include <gtkmm/window.h>

#include <algorithm>

#include "widgets/FocusOrder.h"

namespace vantorel {

void TemplateOrderLayout::PutInOrder(Gtk::Widget& child, int x, int y) {
    put(child, x, y);
    // Only children added here take part in the Tab order.
    m_order.push_back(&child);
}

void TemplateOrderLayout::Place(Gtk::Widget& child, int x, int y, int width, int height) {
    move(child, x, y);
    // A request of -5 by 10 becomes 0 by 10, since a negative request would mean the natural size.
    child.set_size_request(std::max(width, 0), std::max(height, 0));
}

void TemplateOrderLayout::on_size_allocate(Gtk::Allocation& allocation) {
    // The handler runs before the base allocation, so its Place() calls take effect in this
    // allocation.
    if (m_sizeHandler) {
        m_sizeHandler(allocation.get_width(), allocation.get_height());
    }
    Gtk::Layout::on_size_allocate(allocation);
}

bool TemplateOrderLayout::on_focus(Gtk::DirectionType direction) {
    // Arrow-key and other directions keep the base focus handling.
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) {
        return Gtk::Layout::on_focus(direction);
    }
    // Past the last child the focus leaves the layout for the rest of the window.
    const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    return FocusNextInOrder(m_order, window != nullptr ? window->get_focus() : nullptr, direction);
}

} // namespace vantorel
