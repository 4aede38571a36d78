#pragma once

#include "checks/PageCheck.h"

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
#include <string>
#include <vector>

namespace vantorel {

// The results of a submission page check: one sortable row per directory
// (status, directory, details, address), a filter by status, and CSV export.
// Activating a row (double click, Enter) hands its directory's name to the
// activation handler, which opens it as choosing it in the list would.
class PageCheckResultsWindow : public Gtk::Window {
public:
    using ActivateHandler = std::function<void(const std::string& directoryName)>;

    PageCheckResultsWindow(Gtk::Window& parent, std::vector<PageCheckResult> results, ActivateHandler onActivate);

    // Shows only the rows of this status; none: every row.
    void SetStatusFilter(std::optional<PageStatus> status);
    // Writes the CSV of every result (whatever the filter shows) to the file;
    // false with error when it could not be written.
    bool ExportCsv(const std::string& path, std::string& error) const;

    Gtk::TreeView& View() { return m_view; }
    Gtk::ComboBoxText& Filter() { return m_filter; }
    // The directory names in the rows as shown, top to bottom.
    std::vector<std::string> ShownDirectories() const;

private:
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns() {
            add(status);
            add(rank);
            add(directory);
            add(details);
            add(address);
        }
        Gtk::TreeModelColumn<Glib::ustring> status;
        Gtk::TreeModelColumn<int> rank; // the status's order, worst last, for sorting
        Gtk::TreeModelColumn<Glib::ustring> directory;
        Gtk::TreeModelColumn<Glib::ustring> details;
        Gtk::TreeModelColumn<Glib::ustring> address;
    };

    void AddColumn(const char* title, const Gtk::TreeModelColumn<Glib::ustring>& column, int sortColumn);
    void OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
    void OnFilterChanged();
    void OnExport();

    std::vector<PageCheckResult> m_results;
    ActivateHandler m_onActivate;
    std::optional<PageStatus> m_shown;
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
