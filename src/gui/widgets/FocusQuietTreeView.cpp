/*
 * Wraps both ways a tree view takes the focus, so that a row the view selects on its own is
 * unselected again; m_arriving marks that span.
 */
#include "widgets/FocusQuietTreeView.h"

namespace vantorel {

template <typename Step> auto FocusQuietTreeView::TakeFocus(Step step) {
    const auto selection = get_selection();
    const bool hadSelection = selection->count_selected_rows() > 0;
    // Done lowers the count again on the way out, even when step throws.
    ++m_arriving;
    struct Done {
        int& arriving;
        ~Done() { --arriving; }
    } done{m_arriving};
    auto result = step();
    if (!hadSelection && selection->count_selected_rows() > 0) {
        selection->unselect_all();
    }
    return result;
}

bool FocusQuietTreeView::on_focus(Gtk::DirectionType direction) {
    return TakeFocus([&] { return Gtk::TreeView::on_focus(direction); });
}

void FocusQuietTreeView::on_grab_focus() {
    TakeFocus([&] {
        Gtk::TreeView::on_grab_focus();
        return true;
    });
}

} // namespace vantorel
