#pragma once

#include "history/HistoryReport.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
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

// The submission history: one sortable row per attempt (date, profile,
// directory, outcome, address, details), and sent marks that no record explains as
// "sent, date unknown"; filters by profile, by outcome and by a part of the
// directory's name; a count of the rows shown; and a CSV export of what the
// table shows. Activating a row (double click, Enter) hands its directory's
// name to the activation handler.
class HistoryWindow : public Gtk::Window {
public:
    using ActivateHandler = std::function<void(const std::string& directoryName)>;

    HistoryWindow(Gtk::Window& parent, ActivateHandler onActivate);

    // Shows these rows (BuildHistoryRows); note, when not empty, says why the
    // history itself could not be read. The profile filter offers the profiles
    // named and those of the rows. The filters stay as they are.
    void SetRows(std::vector<HistoryRow> rows, const std::vector<std::string>& profileNames, const std::string& note);

    // The filters, as the user sets them: an empty text means all.
    void SetProfileFilter(const std::string& profile);
    void SetOutcomeFilter(const std::string& outcome);
    void SetDirectoryFilter(const std::string& text);

    // The rows as shown, top to bottom, and their CSV.
    std::vector<HistoryRow> ShownRows() const;
    // Writes the CSV of the rows shown to the file; false with error when it
    // could not be written.
    bool ExportCsv(const std::string& path, std::string& error) const;

    Gtk::TreeView& View() { return m_view; }
    const Gtk::Label& Count() const { return m_count; }

private:
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns() {
            add(index);
            add(sortTime);
            add(date);
            add(profile);
            add(directory);
            add(outcome);
            add(address);
            add(details);
        }
        Gtk::TreeModelColumn<int> index;          // into m_rows
        Gtk::TreeModelColumn<gint64> sortTime;    // unknown dates first
        Gtk::TreeModelColumn<Glib::ustring> date; // the columns as shown, valid UTF-8
        Gtk::TreeModelColumn<Glib::ustring> profile;
        Gtk::TreeModelColumn<Glib::ustring> directory;
        Gtk::TreeModelColumn<Glib::ustring> outcome;
        Gtk::TreeModelColumn<Glib::ustring> address;
        Gtk::TreeModelColumn<Glib::ustring> details; // a live row: how long after its sending
    };

    // Appends m_rows to the store, with the texts as shown.
    void StoreRows(const Glib::RefPtr<Gtk::ListStore>& store) const;
    // Shows the store's rows through a new filter and sort (keeping the sort order).
    void AttachStore(const Glib::RefPtr<Gtk::ListStore>& store);
    // Reads the filters' settings once, for every row's test.
    void TakeFilters();
    bool IsShown(const HistoryRow& row) const;
    void Refilter();
    void CountShownRows();
    void OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
    void OnExport();

    std::vector<HistoryRow> m_rows;
    ActivateHandler m_onActivate;
    Columns m_columns;
    Glib::RefPtr<Gtk::ListStore> m_store;
    Glib::RefPtr<Gtk::TreeModelFilter> m_filtered;
    Glib::RefPtr<Gtk::TreeModelSort> m_sorted;
    // The filters' settings, as last read: empty for all.
    Glib::ustring m_shownProfile;
    Glib::ustring m_shownOutcome;
    Glib::ustring m_shownText; // case-folded
    bool m_fillingFilters = false;

    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box m_toolbar{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label m_profileLabel{"_Profile:", true};
    Gtk::ComboBoxText m_profileFilter;
    Gtk::Label m_outcomeLabel{"_Outcome:", true};
    Gtk::ComboBoxText m_outcomeFilter;
    Gtk::Label m_directoryLabel{"_Directory:", true};
    Gtk::Entry m_directoryFilter;
    Gtk::Label m_count;
    Gtk::Label m_note;
    Gtk::Button m_exportButton{"_Export…", true};
    Gtk::Button m_closeButton{"_Close", true};
    Gtk::ScrolledWindow m_scroller;
    Gtk::TreeView m_view;
};

} // namespace vantorel
