#pragma once

#include <gtkmm/layout.h>

#include <functional>
#include <vector>

namespace vantorel {

// A free-placement container whose children are positioned by hand and which
// asks for no size of its own, so the window can be made as small as the user
// likes. Tab moves through the children in the order they were put in, not in
// the order of their positions on screen.
class TemplateOrderLayout : public Gtk::Layout {
public:
    void PutInOrder(Gtk::Widget& child, int x, int y);
    // Moves and sizes a child; negative sizes are taken as zero.
    void Place(Gtk::Widget& child, int x, int y, int width, int height);
    // Called with the new size before the children are given their places, so
    // that what it sets with Place() applies to this very allocation.
    void SetSizeHandler(std::function<void(int width, int height)> handler) { m_sizeHandler = std::move(handler); }

protected:
    bool on_focus(Gtk::DirectionType direction) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    std::vector<Gtk::Widget*> m_order;
    std::function<void(int, int)> m_sizeHandler;
};

} // namespace vantorel
