// The results table on its own, through a small window of its kind: the
// cells as shown, the filters (a choice and a part of a name, together), the
// count, the sort by a column's key kept when the rows are replaced, the
// note, and the directory's own name handed on when a row is activated.

#include "widgets/TableWindow.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace vantorel::test {
namespace {

struct Entry {
    std::string status;
    std::string directory; // bytes, not always UTF-8
    int rank;              // what the status column sorts by
};

enum Column : std::size_t { kStatus, kDirectory };

const TableDescription kTable{"Sample Results",
                              400,
                              300,
                              {{"Status", true}, {"Directory"}},
                              kDirectory,
                              {"_Export…", "Export Sample", "sample.csv", "The sample could not be exported"},
                              true};

class SampleWindow : public TableWindow {
public:
    SampleWindow(Gtk::Window& parent, ActivateHandler onActivate) : TableWindow(parent, {}, kTable, std::move(onActivate)) {
        m_status = &AddChoiceFilter("_Status:", kStatus, "", "All statuses", {"good", "bad"});
        m_name = &AddTextFilter("_Name:", kDirectory, "part of the name");
    }
    void SetEntries(std::vector<Entry> entries, const std::string& note) {
        m_entries = std::move(entries);
        SetNote(note);
        ShowRows(m_entries.size());
    }
    bool WriteCsv(const std::string&, const std::filesystem::path&, std::string& error) const override {
        error = "not needed here";
        return false;
    }
    std::vector<std::string> ShownDirectories() const {
        std::vector<std::string> names;
        for (const std::vector<std::string>& row : ShownCells()) {
            names.push_back(row[kDirectory]);
        }
        return names;
    }
    Gtk::ComboBoxText& StatusFilter() { return *m_status; }
    Gtk::Entry& NameFilter() { return *m_name; }

private:
    void WriteRow(std::size_t row, RowCells& cells) const override {
        cells.Text(kStatus, m_entries[row].status);
        cells.Key(kStatus, m_entries[row].rank);
        cells.Text(kDirectory, m_entries[row].directory);
    }
    std::string DirectoryOf(std::size_t row) const override { return m_entries[row].directory; }

    std::vector<Entry> m_entries;
    Gtk::ComboBoxText* m_status;
    Gtk::Entry* m_name;
};

bool NoteShown(Gtk::Window& window, const std::string& text) {
    Gtk::Widget* note = FindWidgetByName(window, text);
    return note != nullptr && note->get_visible();
}

TEST(TableWindow, FiltersSortsCountsAndOpensByTheDirectorysOwnName) {
    Gtk::Window parent;
    std::vector<std::string> opened;
    SampleWindow window(parent, [&](const std::string& name) { opened.push_back(name); });
    const std::string latin1 = "Caf\xE9 Links"; // not UTF-8
    window.SetEntries({{"good", "Alpha Dir", 0}, {"bad", latin1, 2}, {"bad", "beta dir", 1}}, "Read in part.");
    window.show();

    // Every row in the given order; bytes that are not UTF-8 are shown replaced.
    EXPECT_EQ(ShownCells(window.View()),
              (std::vector<std::vector<std::string>>{
                  {"good", "Alpha Dir"}, {"bad", "Caf\xEF\xBF\xBD Links"}, {"bad", "beta dir"}}));
    EXPECT_EQ(window.Summary().get_text(), "3 rows of 3");
    EXPECT_TRUE(NoteShown(window, "Read in part."));

    // The status column sorts by its key, not by its text.
    window.View().get_column(kStatus)->clicked();
    EXPECT_EQ(window.ShownDirectories(), (std::vector<std::string>{"Alpha Dir", "beta dir", "Caf\xEF\xBF\xBD Links"}));

    // A part of a name in any letter case, and a status, together.
    window.NameFilter().set_text("DIR");
    EXPECT_EQ(window.ShownDirectories(), (std::vector<std::string>{"Alpha Dir", "beta dir"}));
    EXPECT_EQ(window.Summary().get_text(), "2 rows of 3");
    ASSERT_TRUE(PickLabelled(window, "_Status:", "bad"));
    EXPECT_EQ(window.ShownDirectories(), (std::vector<std::string>{"beta dir"}));
    EXPECT_EQ(window.Summary().get_text(), "1 row of 3");
    window.NameFilter().set_text("");
    EXPECT_EQ(window.ShownDirectories(), (std::vector<std::string>{"beta dir", "Caf\xEF\xBF\xBD Links"}));

    // Activating a row hands on the directory's own bytes, which open it.
    window.View().row_activated(Gtk::TreePath("1"), *window.View().get_column(kStatus));
    EXPECT_EQ(opened, std::vector<std::string>{latin1});

    // New rows keep the filter and the sort; no note hides the old one.
    window.SetEntries({{"bad", "Zulu Dir", 5}, {"good", "Yankee Dir", 0}, {"bad", "Xray Dir", 3}}, "");
    EXPECT_EQ(window.ShownDirectories(), (std::vector<std::string>{"Xray Dir", "Zulu Dir"}));
    EXPECT_EQ(window.Summary().get_text(), "2 rows of 3");
    EXPECT_FALSE(NoteShown(window, "Read in part."));
    EXPECT_EQ(window.StatusFilter().get_active_text(), "bad");
}

} // namespace
} // namespace vantorel::test
