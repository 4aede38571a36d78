#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace vantorel {

// The parts of a window that shows a table: a sortable, resizable text column,
// and the layout of a toolbar above the scrolled table.
void AppendSortableColumn(Gtk::TreeView& view, const char* title, const Gtk::TreeModelColumn<Glib::ustring>& column,
                          int sortColumn);

// Packs the toolbar: the widgets from the left (the last one takes the spare
// room), the buttons at the right end in the order given; then the toolbar and
// the scrolled view into layout.
void LayOutTableWindow(Gtk::Box& layout, Gtk::Box& toolbar, std::initializer_list<Gtk::Widget*> left,
                       std::initializer_list<Gtk::Button*> right, Gtk::ScrolledWindow& scroller, Gtk::TreeView& view);

// The Export button's work: asks for a file with the file chooser (suggesting
// suggestedName, confirming an overwrite), hands it to write, and shows
// failure (with write's error text) when write returns false.
void ExportThroughChooser(Gtk::Window& parent, const char* title, const char* suggestedName, const char* failure,
                          const std::function<bool(const std::string& path, std::string& error)>& write);

} // namespace vantorel
