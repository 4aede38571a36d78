#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel {

// One column of a table window: its title, and whether it sorts by a number
// the row gives (a status's rank, a time) rather than by its text.
struct TableColumn {
    const char* title;
    bool sortsByKey = false;
};

// The Export button and what it asks.
struct TableExport {
    const char* label;    // the button's
    const char* title;    // the file chooser's
    const char* fileName; // the name it suggests
    const char* failure;  // the message when the file cannot be written
};

// What a table window shows around its rows.
struct TableDescription {
    const char* title;
    int width;
    int height;
    std::vector<TableColumn> columns;
    std::size_t directoryColumn; // the directory's name: typing in the table searches it
    TableExport exported;
    // The summary at the end of the filters: the rows shown ("3 rows of 5"),
    // kept up to date; or, when false, the text the window sets once.
    bool countsShownRows = false;
    const char* accessibleName = nullptr; // the table's, for assistive technology; none: GTK's own
};

// A window of results: a toolbar of filters with a summary, an optional note
// under it, and one sortable row per result. A click on a column's header
// sorts by it; the filters keep that order. Activating a row (double click,
// Enter) hands its directory's name to the activation handler, which opens it
// as choosing it in the list would. The Export button asks for a file and
// writes it through ExportCsv. Close hides the window.
//
// A window of one kind derives from this: it gives the description to the
// constructor, adds its filters, and shows its rows (ShowRows), whose cells
// it writes in WriteRow. Rows are known by their index in the deriving
// window's own results.
class TableWindow : public Gtk::Window {
public:
    using ActivateHandler = std::function<void(const std::string& directoryName)>;

    // Where WriteRow puts one row's cells.
    class RowCells {
    public:
        // The column's text; bytes that are not valid UTF-8 are shown with
        // replacement characters. Copied: the bytes need not outlive the call.
        void Text(std::size_t column, std::string_view bytes);
        // The number a column with sortsByKey sorts by.
        void Key(std::size_t column, std::int64_t key);

    private:
        friend class TableWindow;
        explicit RowCells(TableWindow& table);
        ~RowCells();
        RowCells(const RowCells&) = delete;
        RowCells& operator=(const RowCells&) = delete;
        void Clear(std::size_t row);

        TableWindow& m_table;
        std::vector<int> m_indices;       // the store's columns, in order
        std::vector<GValue> m_values;     // a value for each of them
        std::vector<std::string> m_texts; // each text column's bytes, which its value points at
    };

    // Writes the file of what the window exports; false with error when it
    // could not be written, or is one of the data folder's own files.
    bool ExportCsv(const std::string& path, std::string& error) const { return WriteCsv(path, m_dataFolder, error); }

    Gtk::TreeView& View() { return m_view; }
    // The label at the end of the filters.
    const Gtk::Label& Summary() const { return m_summary; }
    // The indices of the rows shown, top to bottom.
    std::vector<std::size_t> ShownIndices() const;
    // The index of the row selected; none when no row is.
    std::optional<std::size_t> SelectedIndex() const;
    // Each shown row's cells, top to bottom, columns in order.
    std::vector<std::vector<std::string>> ShownCells() const;

protected:
    // dataFolder: the folder whose own files an export never writes over.
    TableWindow(Gtk::Window& parent, std::filesystem::path dataFolder, TableDescription description,
                ActivateHandler onActivate);

    // Writes the export to path; refused when it is one of dataFolder's own files.
    virtual bool WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                          std::string& error) const = 0;

    // The cells of the row of this index.
    virtual void WriteRow(std::size_t row, RowCells& cells) const = 0;
    // The name of the directory of the row of this index.
    virtual std::string DirectoryOf(std::size_t row) const = 0;

    // A filter that shows the rows whose column holds the value picked, or
    // all rows when allText is picked (the entry allId). values are offered
    // in this order after it; each is its own entry's id.
    Gtk::ComboBoxText& AddChoiceFilter(const char* label, std::size_t column, const Glib::ustring& allId,
                                       const Glib::ustring& allText, const std::vector<Glib::ustring>& values);
    // A filter that shows the rows whose column holds the typed text, in any
    // letter case; all rows when it is empty.
    Gtk::Entry& AddTextFilter(const char* label, std::size_t column, const Glib::ustring& placeholder);
    // The filter of a window of check results: "_Show:" all directories or
    // those of one status, and the summary of how many results have each
    // status ("2 ok, 1 dead"). statuses: each status's name, as the column
    // shows it, and its count, in the filter's order.
    Gtk::ComboBoxText& AddStatusFilter(std::size_t column,
                                       const std::vector<std::pair<Glib::ustring, std::size_t>>& statuses);
    // Each status's name with the count of results that have it.
    template <typename Result, typename Status, std::size_t N>
    static std::vector<std::pair<Glib::ustring, std::size_t>>
    CountStatuses(const std::vector<Result>& results, const Status (&statuses)[N], const char* (*name)(Status)) {
        std::vector<std::pair<Glib::ustring, std::size_t>> counts;
        for (Status status : statuses) {
            counts.emplace_back(name(status), 0);
            for (const Result& result : results) {
                counts.back().second += result.status == status ? 1 : 0;
            }
        }
        return counts;
    }
    // Offers these values in a choice filter instead. The value picked stays
    // picked while it is offered; otherwise all rows are shown again. The
    // table is filtered again by the next ShowRows.
    void SetChoices(Gtk::ComboBoxText& filter, const std::vector<Glib::ustring>& values);

    // Shows count rows, with indices 0 to count-1, in place of those shown:
    // the filters and the sort order stay as they are.
    void ShowRows(std::size_t count);
    // A button of the window's own before Export (a mnemonic in its label)
    // that hands the selected row's index to clicked; it can be pressed only
    // while a row is selected.
    Gtk::Button& AddRowButton(const char* label, std::function<void(std::size_t row)> clicked);
    // The summary, when the window sets it.
    void SetSummary(const Glib::ustring& text) { m_summary.set_text(text); }
    // The note between the toolbar and the table; none when empty.
    void SetNote(const std::string& text);
    // Puts widget between the note and the table, at its natural height.
    void AddAboveTable(Gtk::Widget& widget);
    // Called each time the rows shown may have changed: after ShowRows, and
    // after a filter changed. ShownIndices gives them.
    virtual void RowsShown() {}
    // Puts the table in a tab of its own, labelled tableLabel, and adds page
    // as a further tab labelled label (mnemonics in both). Call it once the
    // table's filters are in.
    void AddPage(const char* tableLabel, const char* label, Gtk::Widget& page);
    // The tabs, once AddPage made them.
    Gtk::Notebook& Pages() { return m_pages; }

private:
    struct Filter {
        Gtk::ComboBoxText* choice = nullptr; // one of these two
        Gtk::Entry* text = nullptr;
        int storeColumn = 0;
        Glib::ustring allId;   // the entry that shows all rows
        Glib::ustring allText; // and its text
        Glib::ustring shown;   // as last read: the value picked, or the case-folded text; allId or empty for all
    };

    void AppendColumn(std::size_t column);
    Gtk::Label& AddFilterLabel(const char* label, Gtk::Widget& filter);
    // Reads the filters' settings once, for every row's test.
    void TakeFilters();
    bool IsShown(const Gtk::TreeModel::const_iterator& it) const;
    void Refilter();
    void CountShownRows();
    // Shows the store's rows through a new filter and sort (keeping the sort order).
    void AttachStore(const Glib::RefPtr<Gtk::ListStore>& store);
    void OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
    void OnExport();

    TableDescription m_description;
    std::filesystem::path m_dataFolder;
    ActivateHandler m_onActivate;
    std::size_t m_rowCount = 0;
    bool m_fillingFilters = false;
    std::vector<Filter> m_filters;

    // The store's columns: the row's index, each column's text, then the key
    // of each column that sorts by one.
    Gtk::TreeModelColumnRecord m_record;
    Gtk::TreeModelColumn<int> m_index;
    std::deque<Gtk::TreeModelColumn<Glib::ustring>> m_texts;
    std::deque<Gtk::TreeModelColumn<gint64>> m_keys;
    std::vector<int> m_keyOf; // a column's index in m_keys, or -1
    Glib::RefPtr<Gtk::ListStore> m_store;
    Glib::RefPtr<Gtk::TreeModelFilter> m_filtered;
    Glib::RefPtr<Gtk::TreeModelSort> m_sorted;

    Gtk::Notebook m_pages; // holds m_layout and the other tabs, once there are any
    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box m_toolbar{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Box m_filterBox{Gtk::ORIENTATION_HORIZONTAL, 6};
    std::deque<Gtk::Label> m_filterLabels;
    std::deque<Gtk::ComboBoxText> m_choices;
    std::deque<Gtk::Entry> m_entries;
    Gtk::Label m_summary;
    Gtk::Label m_note;
    Gtk::Button m_exportButton;
    std::deque<Gtk::Button> m_ownButtons;
    Gtk::Button m_closeButton{"_Close", true};
    Gtk::ScrolledWindow m_scroller;
    Gtk::TreeView m_view;
};

} // namespace vantorel
