#pragma once

#include "listings/ListingCheck.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// The results of a listing check: one sortable row per directory (status,
// directory, links' rel, the page's robots, listing address, details), a
// filter by status, and CSV export. Activating a row (double click, Enter)
// hands its directory's name to the activation handler.
class ListingResultsWindow : public Gtk::Window {
public:
    using ActivateHandler = std::function<void(const std::string& directoryName)>;

    ListingResultsWindow(Gtk::Window& parent, std::vector<ListingResult> results, ActivateHandler onActivate);

    // Shows only the rows of this status; none: every row.
    void SetStatusFilter(std::optional<ListingStatus> status);
    // Writes the CSV of every result (whatever the filter shows) to the file;
    // false with error when it could not be written.
    bool ExportCsv(const std::string& path, std::string& error) const;

    Gtk::TreeView& View() { return m_view; }
    Gtk::ComboBoxText& Filter() { return m_filter; }
    const Gtk::Label& Counts() const { return m_counts; }
    // The rows as shown, top to bottom: each cell's text, columns in order.
    std::vector<std::vector<std::string>> ShownRows() const;

private:
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns() {
            add(status);
            add(rank);
            add(directory);
            add(rel);
            add(robots);
            add(address);
            add(details);
        }
        Gtk::TreeModelColumn<Glib::ustring> status;
        Gtk::TreeModelColumn<int> rank; // live first, for sorting
        Gtk::TreeModelColumn<Glib::ustring> directory;
        Gtk::TreeModelColumn<Glib::ustring> rel;
        Gtk::TreeModelColumn<Glib::ustring> robots;
        Gtk::TreeModelColumn<Glib::ustring> address;
        Gtk::TreeModelColumn<Glib::ustring> details;
    };

    void OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
    void OnFilterChanged();

    std::vector<ListingResult> m_results;
    ActivateHandler m_onActivate;
    std::optional<ListingStatus> m_shown;
    Columns m_columns;
    Glib::RefPtr<Gtk::ListStore> m_store;
    Glib::RefPtr<Gtk::TreeModelFilter> m_filtered;
    Glib::RefPtr<Gtk::TreeModelSort> m_sorted;

    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box m_toolbar{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label m_filterLabel{"_Show:", true};
    Gtk::ComboBoxText m_filter;
    Gtk::Label m_counts;
    Gtk::Button m_exportButton{"_Export CSV…", true};
    Gtk::Button m_closeButton{"_Close", true};
    Gtk::ScrolledWindow m_scroller;
    Gtk::TreeView m_view;
};

} // namespace vantorel
