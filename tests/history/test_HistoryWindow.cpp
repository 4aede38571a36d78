// The History window itself: the texts its rows show, and what stays as it
// was when the window is given the rows again after a new record.

#include "history/Evidence.h"
#include "history/EvidencePicture.h"
#include "history/EvidenceWindow.h"
#include "history/HistoryWindow.h"
#include "support/GuiTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>
#include <time.h>

#include <cairo.h>
#include <clocale>
#include <filesystem>
#include <random>

namespace vantorel::test {
namespace {

using Table = std::vector<std::vector<std::string>>;

std::vector<std::string> Directories(Gtk::TreeView& view) {
    std::vector<std::string> names;
    for (const std::vector<std::string>& row : ShownCells(view)) {
        names.push_back(row[2]);
    }
    return names;
}

TEST(HistoryWindow, ShowsTheRowsAndKeepsSortAndFiltersWhenRowsArrive) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Gtk::Window parent;
    std::vector<std::string> activated;
    HistoryWindow window(parent, {}, [&](const std::string& name) { activated.push_back(name); });
    std::vector<HistoryRow> rows = {
        {std::nullopt, "acme", "Old Dir", kSentDateUnknown, ""},
        {86400 + 3661, "acme", "Caf\xE9 Dir", "sent", "https://c/"},
        {60, "bravo", "Bravo Dir", "live", "https://b/?a=1&b=2", "2 days after sent"},
    };
    const std::vector<std::string> profiles = {"acme", "bravo", "charlie"};
    window.SetRows(rows, profiles, "");
    EXPECT_EQ(ShownCells(window.View()),
              (Table{{"date unknown", "acme", "Old Dir", kSentDateUnknown, "", ""},
                     {"1970-01-02 01:01:01", "acme", "Caf\xEF\xBF\xBD Dir", "sent", "https://c/", ""},
                     {"1970-01-01 00:01:00", "bravo", "Bravo Dir", "live", "https://b/?a=1&b=2", "2 days after sent"}}));
    EXPECT_EQ(window.Count().get_text(), "3 rows of 3");

    // Newest first (two clicks on the date's header), one profile.
    Gtk::TreeViewColumn* date = window.View().get_column(0);
    date->clicked();
    date->clicked();
    EXPECT_EQ(Directories(window.View()),
              (std::vector<std::string>{"Caf\xEF\xBF\xBD Dir", "Bravo Dir", "Old Dir"}));
    window.SetProfileFilter("acme");
    EXPECT_EQ(Directories(window.View()), (std::vector<std::string>{"Caf\xEF\xBF\xBD Dir", "Old Dir"}));

    // A new record: the window gets every row again; the order, the filter and
    // the header's sort mark stay.
    rows.push_back({120, "acme", "New Dir", "sent", "https://n/"});
    rows.push_back({180, "delta", "Delta Dir", "abandoned", ""});
    window.SetRows(rows, profiles, "");
    EXPECT_EQ(Directories(window.View()), (std::vector<std::string>{"Caf\xEF\xBF\xBD Dir", "New Dir", "Old Dir"}));
    EXPECT_EQ(window.Count().get_text(), "3 rows of 5");
    EXPECT_TRUE(date->get_sort_indicator());
    EXPECT_EQ(date->get_sort_order(), Gtk::SORT_DESCENDING);
    window.SetProfileFilter("");
    EXPECT_EQ(Directories(window.View()),
              (std::vector<std::string>{"Caf\xEF\xBF\xBD Dir", "Delta Dir", "New Dir", "Bravo Dir", "Old Dir"}));
    window.SetProfileFilter("delta"); // a profile known only from its rows
    EXPECT_EQ(Directories(window.View()), (std::vector<std::string>{"Delta Dir"}));

    // A row activated hands on its directory as the history holds it.
    window.SetProfileFilter("");
    ASSERT_EQ(Directories(window.View()).size(), 5u);
    window.View().row_activated(Gtk::TreePath("0"), *date);
    window.View().row_activated(Gtk::TreePath("2"), *date);
    EXPECT_EQ(activated, (std::vector<std::string>{"Caf\xE9 Dir", "New Dir"}));
}

// The chart above the table counts the weeks of the rows shown: it follows the
// profile filter, and the rows given again after a new record. Assistive
// technology reads the same figures in words.
TEST(HistoryWindow, TheChartShowsTheWeeksOfTheRowsShown) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    constexpr std::int64_t kMonday = 1767571200; // 2026-01-05 00:00 UTC
    constexpr std::int64_t kDay = 86400;
    std::int64_t now = kMonday + 8 * kDay;
    Gtk::Window parent;
    HistoryWindow window(parent, {}, [](const std::string&) {}, [&] { return now; });
    const auto description = [&] {
        return std::string(window.Chart().get_accessible()->get_description());
    };
    EXPECT_EQ(window.Chart().Weeks(), std::vector<ReportWeek>{});
    EXPECT_EQ(description(), "No submissions and no live listings yet.");

    std::vector<HistoryRow> rows = {
        {std::nullopt, "acme", "Old Dir", kSentDateUnknown, ""},
        {kMonday + 60, "acme", "A Dir", "sent", ""},
        {kMonday + 120, "bravo", "B Dir", "marked by hand", ""},
        {kMonday + 2 * kDay, "acme", "A Dir", "live", "https://a/"},
        {kMonday + 9 * kDay, "acme", "A Dir", "live", "https://a/"},
    };
    window.SetRows(rows, {"acme", "bravo"}, "");
    EXPECT_EQ(window.Chart().Weeks(), (std::vector<ReportWeek>{{"2026-01-05", 2, 1}, {"2026-01-12", 0, 0}}));
    EXPECT_EQ(description(), "2 weeks, from the week of 2026-01-05 to the week of 2026-01-12: 2 sent and 1 new live "
                             "in all. Week of 2026-01-05: 2 sent, 1 new live. The other weeks had none.");
    EXPECT_EQ(window.Chart().get_accessible()->get_name(), "Submissions and new live listings per week");
    EXPECT_EQ(window.Chart().Description(), description());

    window.SetProfileFilter("bravo");
    EXPECT_EQ(window.Chart().Weeks(), (std::vector<ReportWeek>{{"2026-01-05", 1, 0}, {"2026-01-12", 0, 0}}));
    window.SetDirectoryFilter("nothing like it");
    EXPECT_EQ(window.Chart().Weeks(), std::vector<ReportWeek>{});
    window.SetDirectoryFilter("");

    // A new record, three weeks on: the rows given again, the filter kept.
    now += 21 * kDay;
    rows.push_back({now, "bravo", "B Dir", "live", "https://b/"});
    window.SetRows(rows, {"acme", "bravo"}, "");
    EXPECT_EQ(window.Chart().Weeks(), (std::vector<ReportWeek>{{"2026-01-05", 1, 0},
                                                               {"2026-01-12", 0, 0},
                                                               {"2026-01-19", 0, 0},
                                                               {"2026-01-26", 0, 0},
                                                               {"2026-02-02", 0, 1}}));
    EXPECT_NE(description().find("Week of 2026-02-02: 0 sent, 1 new live."), std::string::npos) << description();

    // Drawn at its size on a display, it stays the same.
    window.show_all();
    ASSERT_TRUE(PumpUntil([&] { return window.Chart().get_mapped(); }));
    EXPECT_GT(window.Chart().get_allocated_height(), 100);
    window.SetProfileFilter("");
    EXPECT_EQ(window.Chart().Weeks().back(), (ReportWeek{"2026-02-02", 0, 1}));
}

// The window's export refuses the data folder's own files, by whatever name
// the chooser hands it, and writes anywhere else.
TEST(HistoryWindow, TheExportRefusesTheDataFoldersOwnFiles) {
    TempDir data;
    TempDir work;
    WriteFileBytes(data / "sv.dat", "state");
    WriteFileBytes(data / "history.sqlite", "history");
    std::filesystem::create_hard_link(data / "sv.dat", work / "linked.csv");
    Gtk::Window parent;
    HistoryWindow window(parent, data.Path(), [](const std::string&) {});
    window.SetRows({{60, "acme", "=HYPERLINK(\"http://x/\")", "sent", "https://d/"}}, {"acme"}, "");
    std::string error;
    for (const std::filesystem::path& target :
         {data / "sv.dat", data / "history.sqlite", work / "linked.csv", data / "." / "mydirdata.xml"}) {
        EXPECT_FALSE(window.ExportCsv(target.string(), error)) << target;
        EXPECT_NE(error.find("never writes over it"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFileBytes(data / "sv.dat"), "state");
    EXPECT_EQ(ReadFileBytes(data / "history.sqlite"), "history");
    EXPECT_FALSE(std::filesystem::exists(data / "mydirdata.xml"));
    ASSERT_TRUE(window.ExportCsv((work / "out.csv").string(), error)) << error;
    EXPECT_NE(ReadFileBytes(work / "out.csv").find(",\"'=HYPERLINK("), std::string::npos) << "a formula is text";
}

// A page's snapshot: width by height pixels of noise, which no PNG encoder
// can make much smaller than the pixels themselves.
cairo_surface_t* NoisePage(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    std::minstd_rand random(7);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = static_cast<std::uint32_t>(random()) & 0xffffffu;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// A page tens of thousands of pixels tall, all noise: its picture shows its
// top, made smaller until it fits the limit of one picture, and says so,
// in the file and where the Evidence window lists it. A small page is kept
// whole, with no note.
TEST(EvidencePicture, ATallNoisyPageFitsTheLimitOfOnePictureAndSaysSo) {
    constexpr std::uint64_t kLimit = 2u << 20;
    TempDir data;
    const EvidenceFolder folder(data / "evidence", {true, 200u << 20, kLimit});
    struct Case {
        int width;
        int height;
        bool whole;
    };
    std::vector<std::filesystem::path> written;
    for (const Case& c : {Case{400, 30000, false}, Case{300, 200, true}}) {
        cairo_surface_t* snapshot = NoisePage(c.width, c.height);
        const EvidencePixels page = TakeEvidencePixels(snapshot);
        cairo_surface_destroy(snapshot);
        ASSERT_TRUE(page.pixels);
        std::string png;
        std::string error;
        ASSERT_TRUE(EncodeEvidencePicture(page, kLimit, png, error)) << error;
        EXPECT_LE(png.size(), kLimit) << c.height;
        written.push_back(folder.Save("acme", "Tall", 100 + c.height, EvidenceKind::Answer, png, error));
        ASSERT_FALSE(written.back().empty()) << error;

        const Glib::RefPtr<Gdk::Pixbuf> picture = Gdk::Pixbuf::create_from_file(written.back().string());
        const std::string note = EvidencePictureNoteOf(picture->gobj());
        if (c.whole) {
            EXPECT_EQ(picture->get_width(), c.width);
            EXPECT_EQ(picture->get_height(), c.height);
            EXPECT_EQ(note, "");
        } else {
            EXPECT_LT(picture->get_height(), kEvidenceTallestPicture);
            EXPECT_EQ(note.rfind("Clipped: the page is 30000 pixels tall; its top 10000 are shown. Scaled from "
                                 "400x10000 to ",
                                 0),
                      0u)
                << note;
        }
    }

    // Names are UTF-8 whatever the locale: under C, an accent in a
    // directory's name opens the window all the same.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    Gtk::Window parent;
    EvidenceWindow window(parent);
    window.Show("Caf\xC3\xA9 Links", written);
    std::setlocale(LC_ALL, locale.c_str());
    EXPECT_EQ(window.get_title(), "Evidence: Caf\xC3\xA9 Links");
    ASSERT_EQ(window.Captions().size(), 2u);
    // Newest first: the small page, then the tall one with its note.
    EXPECT_EQ(window.Captions()[0].get_text(), written[1].filename().string());
    EXPECT_NE(window.Captions()[1].get_text().find("\nClipped: the page is 30000 pixels tall"), std::string::npos)
        << window.Captions()[1].get_text();
}

} // namespace
} // namespace vantorel::test
