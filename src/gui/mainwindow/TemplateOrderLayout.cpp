#include "mainwindow/TemplateOrderLayout.h"

#include <algorithm>

namespace vantorel {

void TemplateOrderLayout::PutInOrder(Gtk::Widget& child, int x, int y) {
    put(child, x, y);
    m_order.push_back(&child);
}

void TemplateOrderLayout::Place(Gtk::Widget& child, int x, int y, int width, int height) {
    move(child, x, y);
    child.set_size_request(std::max(width, 0), std::max(height, 0));
}

void TemplateOrderLayout::on_size_allocate(Gtk::Allocation& allocation) {
    if (m_sizeHandler) {
        m_sizeHandler(allocation.get_width(), allocation.get_height());
    }
    Gtk::Layout::on_size_allocate(allocation);
}

bool TemplateOrderLayout::on_focus(Gtk::DirectionType direction) {
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) {
        return Gtk::Layout::on_focus(direction);
    }
    std::vector<Gtk::Widget*> order = m_order;
    if (direction == Gtk::DIR_TAB_BACKWARD) {
        std::reverse(order.begin(), order.end());
    }
    Gtk::Widget* current = get_focus_child();
    auto it = std::find(order.begin(), order.end(), current);
    if (it != order.end()) {
        // Let the focused child move focus inside itself first.
        if ((*it)->child_focus(direction)) {
            return true;
        }
        ++it;
    } else {
        it = order.begin();
    }
    for (; it != order.end(); ++it) {
        if ((*it)->is_visible() && (*it)->get_sensitive() && (*it)->child_focus(direction)) {
            return true;
        }
    }
    return false;
}

} // namespace vantorel
