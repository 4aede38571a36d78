#pragma once

#include <gtkmm/treeview.h>

namespace vantorel {

// A tree view that the keyboard focus alone never selects anything in. GTK's
// own tree view selects the first row when it gets the focus with no cursor
// set; a list whose selection opens a page or picks a profile to remove must
// wait for the user's own choice instead. The cursor still goes to the first
// row, so the arrow keys and Space work from there as usual.
class FocusQuietTreeView : public Gtk::TreeView {
protected:
    bool on_focus(Gtk::DirectionType direction) override;
    void on_grab_focus() override;

    // True while the focus is arriving: selection changes then are the view's
    // own doing, not the user's, and are undone straight after.
    bool FocusArriving() const { return m_arriving > 0; }

private:
    template <typename Step> auto TakeFocus(Step step);

    int m_arriving = 0;
};

} // namespace vantorel
