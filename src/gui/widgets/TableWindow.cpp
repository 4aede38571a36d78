#include "widgets/TableWindow.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>

#include <iterator>

namespace vantorel {

void AppendSortableColumn(Gtk::TreeView& view, const char* title, const Gtk::TreeModelColumn<Glib::ustring>& column,
                          int sortColumn) {
    const int count = view.append_column(title, column);
    Gtk::TreeViewColumn* added = view.get_column(count - 1);
    added->set_sort_column(sortColumn);
    added->set_resizable(true);
}

void LayOutTableWindow(Gtk::Box& layout, Gtk::Box& toolbar, std::initializer_list<Gtk::Widget*> left,
                       std::initializer_list<Gtk::Button*> right, Gtk::ScrolledWindow& scroller, Gtk::TreeView& view) {
    std::size_t placed = 0;
    for (Gtk::Widget* widget : left) {
        ++placed;
        toolbar.pack_start(*widget, placed == left.size() ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    }
    // pack_end places from the right edge inwards.
    for (auto it = std::rbegin(right); it != std::rend(right); ++it) {
        toolbar.pack_end(**it, Gtk::PACK_SHRINK);
    }
    scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    scroller.add(view);
    layout.pack_start(toolbar, Gtk::PACK_SHRINK);
    layout.pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
}

void ExportThroughChooser(Gtk::Window& parent, const char* title, const char* suggestedName, const char* failure,
                          const std::function<bool(const std::string& path, std::string& error)>& write) {
    Gtk::FileChooserDialog chooser(parent, title, Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    chooser.set_do_overwrite_confirmation(true);
    chooser.set_current_name(suggestedName);
    if (chooser.run() != Gtk::RESPONSE_ACCEPT) {
        return;
    }
    const std::string path = chooser.get_filename();
    chooser.hide();
    std::string error;
    if (!write(path, error)) {
        Gtk::MessageDialog message(parent, failure, false, Gtk::MESSAGE_ERROR);
        message.set_secondary_text(path + ": " + error);
        message.run();
    }
}

} // namespace vantorel
