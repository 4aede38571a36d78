// Directories > Status through the real main window: the statuses of the
// current profile made from the history, the filters, the sort, the export,
// the Yield tab, a row that opens its directory, the list's tooltips, and
// Next Unsent in the order of acceptance rate.

#include "history/HistoryStore.h"
#include "profiles/StateFile.h"
#include "report/StatusWindow.h"
#include "report/ReportWindow.h"
#include "support/CountingClock.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowHarness.h"
#include "support/ManualClock.h"
#include "support/MenuBarActions.h"
#include "support/ProgramRun.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>

namespace vantorel::test {
namespace {

using Table = std::vector<std::vector<std::string>>;

const char* const kDirectories[] = {"Alpha Live", "Bravo Pending", "Charlie Rejected", "Delta Lost", "Echo Never"};

class StatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.Server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><form><input name=\"url\"></form></body></html>", "text/html");
        });
        m_server.Start();
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
        for (const char* name : kDirectories) {
            xml +=
                std::string("<directory name=\"") + name + "\" submiturl=\"" + m_server.Url("/submit") +
                "\" onsubmit=\"Thanks\"><item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/></directory>\n";
        }
        WriteFileBytes(m_data / "dirdata.xml", xml + "</r>\n");

        CProfileList profiles;
        CProfile acme = SampleProfile("acme");
        acme.m_sentDirectories = {"Alpha Live", "Bravo Pending", "Charlie Rejected", "Delta Lost"};
        profiles.AddProfile(acme);
        CProfile bravo = SampleProfile("bravo");
        bravo.m_sentDirectories = {"Alpha Live", "Charlie Rejected"};
        profiles.AddProfile(bravo);
        std::ostringstream state;
        ASSERT_TRUE(WriteStateStream(state, "acme", profiles));
        WriteFileBytes(m_data / "sv.dat", state.str());

        // Days before now, an hour more so that the whole days do not change
        // while the test runs.
        const std::int64_t now = m_wall;
        auto ago = [now](int days) { return now - days * std::int64_t{86400} - 3600; };
        HistoryStore store;
        std::string error;
        std::filesystem::path aside;
        ASSERT_TRUE(store.Open(m_data / "history.sqlite", error, aside)) << error;
        const auto sent = [&](const char* profile, const char* directory, int days) {
            ASSERT_TRUE(
                store.Add({ago(days), profile, directory, m_server.Url("/submit"), AttemptOutcome::Sent, ""}, error))
                << error;
        };
        const auto checked = [&](const char* profile, const char* directory, int days, ListingFinding finding) {
            ASSERT_TRUE(store.AddListingCheck({ago(days), profile, directory, finding, "http://list.test/<b>"}, error))
                << error;
        };
        sent("acme", "Alpha Live", 40);
        checked("acme", "Alpha Live", 30, ListingFinding::Follow);
        sent("acme", "Bravo Pending", 12);
        sent("acme", "Charlie Rejected", 100);
        checked("acme", "Charlie Rejected", 90, ListingFinding::NotFound);
        sent("acme", "Delta Lost", 60);
        checked("acme", "Delta Lost", 50, ListingFinding::Follow);
        checked("acme", "Delta Lost", 20, ListingFinding::NotFound);
        checked("acme", "Delta Lost", 10, ListingFinding::NotFound);
        sent("bravo", "Alpha Live", 50);
        checked("bravo", "Alpha Live", 45, ListingFinding::Nofollow);
        sent("bravo", "Charlie Rejected", 20);
        store.Close();

        m_harness.wallClock = [this] { return m_wall; };
        ASSERT_TRUE(m_harness.Start(m_messages, m_ticks, m_server.Url("/start")));
    }

    void TearDown() override {
        m_harness.window.reset();
        m_server.Stop();
    }

    CMainDialog& Window() { return *m_harness.window; }
    ReportCommands& Report() { return Window().Parts().report; }

    StatusWindow& OpenByShortcut() {
        SendKey(Window(), GDK_KEY_S, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        StatusWindow* window = Report().Window();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window != nullptr && window->get_visible());
        return *window;
    }

    // The first three columns of the statuses shown: status, directory, details.
    static Table Statuses(StatusWindow& window) {
        Table table = ShownCells(window.View());
        for (std::vector<std::string>& row : table) {
            row.resize(3);
        }
        return table;
    }

    TempDir m_data;
    TempDir m_work;
    TestHttpServer m_server;
    RecordingUserMessages m_messages;
    ManualClock m_clock{1000};
    CountingClock m_ticks{m_clock};
    std::int64_t m_wall = std::time(nullptr); // the window's wall clock
    MainWindowHarness m_harness{m_data.Path()};
};

TEST_F(StatusWindowTest, ShowsTheProfilesStatusesFiltersSortsExportsAndOpens) {
    StatusWindow& window = OpenByShortcut();
    EXPECT_EQ(window.get_title(), "Status: acme");
    EXPECT_EQ(Statuses(window), (Table{{"live", "Alpha Live", "follow"},
                                       {"pending", "Bravo Pending", "12 days"},
                                       {"likely rejected", "Charlie Rejected", ""},
                                       {"lost", "Delta Lost", ""},
                                       {"not sent", "Echo Never", ""}}));
    EXPECT_EQ(window.Summary().get_text(), "1 live, 1 pending, 1 lost, 1 likely rejected, 1 not sent");
    // The listing page is a text like any other.
    EXPECT_EQ(ShownCells(window.View())[0][5], "http://list.test/<b>");

    // One status; then by the status's rank (live first) through its header.
    window.SetStatusFilter(DirectoryState::Pending);
    EXPECT_EQ(Statuses(window), (Table{{"pending", "Bravo Pending", "12 days"}}));
    window.SetStatusFilter(std::nullopt);
    window.View().get_column(0)->clicked();
    EXPECT_EQ(Statuses(window), (Table{{"live", "Alpha Live", "follow"},
                                       {"pending", "Bravo Pending", "12 days"},
                                       {"lost", "Delta Lost", ""},
                                       {"likely rejected", "Charlie Rejected", ""},
                                       {"not sent", "Echo Never", ""}}));

    std::string error;
    ASSERT_TRUE(window.ExportCsv((m_work / "status.csv").string(), error)) << error;
    const std::string csv = ReadFileBytes(m_work / "status.csv");
    EXPECT_EQ(csv.rfind("directory,status,details,sent,live since,listing page\r\nAlpha Live,live,follow,", 0), 0u)
        << csv;
    EXPECT_NE(csv.find("\r\nDelta Lost,lost,,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nEcho Never,not sent,,,,\r\n"), std::string::npos) << csv;

    // The Yield tab, from the keyboard: every profile's submissions.
    EXPECT_EQ(window.Pages().get_n_pages(), 2);
    SendKey(window, GDK_KEY_y, GDK_MOD1_MASK);
    EXPECT_EQ(window.Pages().get_current_page(), 1);
    EXPECT_EQ(ShownCells(window.YieldView()), (Table{{"Alpha Live", "2", "2", "100%", "7.5", "100%"},
                                                     {"Bravo Pending", "1", "0", "", "", ""},
                                                     {"Charlie Rejected", "2", "0", "0%", "", ""},
                                                     {"Delta Lost", "1", "1", "100%", "10", "0%"}}));

    // A row opens its directory, as choosing it in the list does (the third
    // as sorted above).
    window.View().row_activated(Gtk::TreePath("2"), *window.View().get_column(0));
    EXPECT_EQ(Window().Parts().session.CurrentDirectory(), "Delta Lost");
    EXPECT_EQ(Window().Parts().list.Selected(), *m_harness.IndexOf("Delta Lost"));
    window.YieldView().row_activated(Gtk::TreePath("1"), *window.YieldView().get_column(0));
    EXPECT_EQ(Window().Parts().session.CurrentDirectory(), "Bravo Pending");
}

// A Status window left open goes on showing what is so: a submission
// recorded meanwhile changes its row, and past midnight the ages are a day more.
TEST_F(StatusWindowTest, AnOpenStatusWindowFollowsNewSubmissionsAndTheDays) {
    StatusWindow& window = OpenByShortcut();
    const auto rowOf = [&](const std::string& directory) {
        for (const std::vector<std::string>& row : Statuses(window)) {
            if (row[1] == directory) {
                return row;
            }
        }
        return std::vector<std::string>{};
    };
    EXPECT_EQ(rowOf("Echo Never"), (std::vector<std::string>{"not sent", "Echo Never", ""}));
    ASSERT_TRUE(Window().Parts().session.MarkSentByHand(*m_harness.IndexOf("Echo Never"), -1));
    EXPECT_EQ(rowOf("Echo Never"), (std::vector<std::string>{"pending", "Echo Never", "0 days"}));

    EXPECT_EQ(rowOf("Bravo Pending")[2], "12 days");
    m_wall += 24 * 60 * 60 + 600; // past the next midnight, whatever the hour now, and a day after the mark
    ASSERT_TRUE(WaitForTicks(m_ticks, 2));
    EXPECT_EQ(rowOf("Bravo Pending")[2], "13 days");
    EXPECT_EQ(rowOf("Echo Never")[2], "1 day");
}

TEST_F(StatusWindowTest, TheListsTooltipTellsTheStatusAndKeepsTheEntry) {
    DirectoryListBox& list = Window().Parts().list;
    const int bravo = *m_harness.IndexOf("Bravo Pending");
    const std::string entry = list.Text(bravo);
    EXPECT_EQ(entry, "Bravo Pending [sent]");
    const std::string tip = list.TooltipText(bravo);
    EXPECT_EQ(tip.rfind(entry + "\n", 0), 0u) << tip;
    EXPECT_EQ(tip.substr(tip.size() - 17), "\npending, 12 days") << tip;
    EXPECT_NE(list.TooltipText(*m_harness.IndexOf("Delta Lost")).find("\nlost"), std::string::npos);

    // A mark by hand is in the history at once, and so in the tooltip.
    const int echo = *m_harness.IndexOf("Echo Never");
    EXPECT_NE(list.TooltipText(echo).find("\nnot sent"), std::string::npos);
    ASSERT_TRUE(Window().Parts().session.MarkSentByHand(echo, -1));
    EXPECT_NE(list.TooltipText(echo).find("\npending, 0 days"), std::string::npos) << list.TooltipText(echo);
    EXPECT_EQ(list.Text(echo), "Echo Never [sent]");

    // Another profile's statuses.
    ASSERT_TRUE(m_harness.UserSelectsProfile("bravo"));
    EXPECT_NE(list.TooltipText(*m_harness.IndexOf("Charlie Rejected")).find("\npending, 20 days"), std::string::npos);
}

TEST_F(StatusWindowTest, NextUnsentTakesTheBestAcceptanceRateFirstWhenAsked) {
    // bravo has not sent to Bravo Pending (no rate yet), Delta Lost (100%)
    // and Echo Never (never tried).
    ASSERT_TRUE(m_harness.UserSelectsProfile("bravo"));
    auto pressNextUnsent = [&] {
        SendKey(Window(), GDK_KEY_Page_Down, GDK_CONTROL_MASK);
        return Window().Parts().session.CurrentDirectory();
    };
    EXPECT_FALSE(Report().ByAcceptanceRate()) << "off by default";
    EXPECT_EQ(pressNextUnsent(), "Bravo Pending"); // the list's order
    ChooseCommand(Window(), "_Directories", "_Order Next Unsent by Acceptance Rate");
    EXPECT_TRUE(Report().ByAcceptanceRate());
    Window().Parts().list.Select(-1);
    EXPECT_EQ(pressNextUnsent(), "Delta Lost");
    EXPECT_EQ(pressNextUnsent(), "Bravo Pending");
    EXPECT_EQ(pressNextUnsent(), "Echo Never");
    EXPECT_EQ(pressNextUnsent(), "Delta Lost"); // round again in the same order
    // Off again: the list's order.
    ChooseCommand(Window(), "_Directories", "_Order Next Unsent by Acceptance Rate");
    EXPECT_FALSE(Report().ByAcceptanceRate());
    EXPECT_EQ(pressNextUnsent(), "Echo Never");
}

std::string WithoutDate(const std::string& html) {
    return std::regex_replace(html, std::regex("As of [0-9]{4}-[0-9]{2}-[0-9]{2}"), "As of DATE");
}

// Directories > Report… writes the file the command line writes, hostile
// names and all; never over the data folder's own files.
TEST_F(StatusWindowTest, TheWindowsReportIsTheCommandLinesApartFromTheDate) {
    const std::string hostile = "<img src=x onerror=alert(1)>";
    {
        HistoryStore store;
        std::string error;
        std::filesystem::path aside;
        ASSERT_TRUE(store.Open(m_data / "history.sqlite", error, aside)) << error;
        ASSERT_TRUE(store.Add(
            {std::time(nullptr) - 3 * 86400 - 3600, "acme", hostile, "https://h/", AttemptOutcome::Sent, ""}, error))
            << error;
    }
    SendKey(Window(), GDK_KEY_R, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ReportWindow* shown = Report().Report();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->get_visible());
    EXPECT_EQ(shown->get_title(), "Report: acme");
    // Save… as the user presses it: the file chooser, a folder and a name, Save
    // (and Replace, when the chooser asks); what the program then says is kept.
    auto* saveButton = dynamic_cast<Gtk::Button*>(FindWidgetByName(*shown, "_Save…"));
    ASSERT_NE(saveButton, nullptr);
    const auto pressSave = [&](const std::filesystem::path& file) {
        std::vector<std::string> boxes;
        int choosers = 0;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(&dialog)) {
                ++choosers;
                chooser->set_current_folder(file.parent_path().string());
                chooser->set_current_name(file.filename().string());
            } else if (auto* box = dynamic_cast<Gtk::MessageDialog*>(&dialog)) {
                boxes.push_back(box->property_text().get_value() + "\n" + box->property_secondary_text().get_value());
            }
            dialog.response(Gtk::RESPONSE_ACCEPT);
        });
        saveButton->clicked();
        EXPECT_EQ(choosers, 1);
        return boxes;
    };
    const std::filesystem::path fromWindow = m_work / "window.html";
    EXPECT_EQ(pressSave(fromWindow), std::vector<std::string>{});
    const std::filesystem::path fromCommand = m_work / "command.html";
    const char* zone = std::getenv("TZ");
    const ProgramRun run =
        RunVantorel(m_data.Path(), {"--report", "--profile", "acme", "--output", fromCommand.string()},
                    {{"TZ=" + std::string(zone != nullptr ? zone : ""), "ASAN_OPTIONS=detect_leaks=0"}, {}, 022});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadFileBytes(fromWindow);
    EXPECT_EQ(WithoutDate(html), WithoutDate(ReadFileBytes(fromCommand)));
    EXPECT_NE(html.find("<td>Delta Lost</td><td>lost</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>Bravo Pending</td><td>pending, 12 days</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>&lt;img src=x onerror=alert(1)&gt;</td><td>pending, 3 days</td>"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(std::regex_search(html, std::regex("(src|href)=\"(?!https?://list\\.test/)")), false);

    // The data folder's own file: the program refuses it, and says why.
    const std::string state = ReadFileBytes(m_data / "sv.dat");
    std::vector<std::string> boxes = pressSave(m_data / "sv.dat");
    // The toolkit's own question whether to replace a file, when it asks it, is answered Replace.
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [](const std::string& box) { return box.find("already exists") != std::string::npos; }),
                boxes.end());
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind("The report could not be saved\n", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("never writes over it"), std::string::npos) << boxes[0];
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), state);
}

// A database the report cannot read leaves its directories out, and the user
// is told which and why; the report is shown all the same.
TEST_F(StatusWindowTest, AReportThatLeavesADatabaseOutSaysSo) {
    WriteFileBytes(m_data / "mydirdata.xml", "<r><directory name=");
    SendKey(Window(), GDK_KEY_R, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_NE(Report().Report(), nullptr);
    EXPECT_NE(Report().Report()->Html().find("<td>Delta Lost</td><td>lost</td>"), std::string::npos);
    ASSERT_FALSE(m_messages.Messages().empty());
    const ShownMessage& told = m_messages.Messages().back();
    EXPECT_EQ(told.text.rfind("Some directories are left out of the report.\n\n", 0), 0u) << told.text;
    EXPECT_NE(told.text.find("mydirdata.xml"), std::string::npos) << told.text;
    EXPECT_EQ(told.caption, "Report");
    EXPECT_EQ(told.icon, MessageIcon::Warning);
}

// The report window's page prints through the engine: with GTK's "Print to
// File" printer, a PDF; first as Print… and its dialog do, then as a program
// that prints with settings of its own.
TEST_F(StatusWindowTest, TheReportPrintsToAPdf) {
    SendKey(Window(), GDK_KEY_R, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ReportWindow* shown = Report().Report();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !webkit_web_view_is_loading(shown->View()); }));

    auto* printButton = dynamic_cast<Gtk::Button*>(FindWidgetByName(*shown, "_Print…"));
    ASSERT_NE(printButton, nullptr);
    const std::filesystem::path printed = m_work / "printed.pdf";
    {
        int dialogs = 0;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            ++dialogs;
            ASSERT_TRUE(GTK_IS_PRINT_UNIX_DIALOG(dialog.gobj()));
            auto* printDialog = GTK_PRINT_UNIX_DIALOG(dialog.gobj());
            // The user picks the "Print to File" printer and names the file.
            GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(printDialog);
            gtk_print_settings_set_printer(chosen, "Print to File");
            gtk_print_settings_set(chosen, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            const std::string folderUri = "file://" + printed.parent_path().string();
            const std::string fileUri = "file://" + printed.string();
            gtk_print_settings_set(chosen, GTK_PRINT_SETTINGS_OUTPUT_DIR, folderUri.c_str());
            gtk_print_settings_set(chosen, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, "printed");
            gtk_print_settings_set(chosen, GTK_PRINT_SETTINGS_OUTPUT_URI, fileUri.c_str());
            gtk_print_unix_dialog_set_settings(printDialog, chosen);
            g_object_unref(chosen);
            ASSERT_TRUE(PumpUntil([&] {
                GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(printDialog);
                return printer != nullptr && std::string(gtk_printer_get_name(printer)) == "Print to File";
            }));
            dialog.response(Gtk::RESPONSE_OK);
        });
        printButton->clicked();
        EXPECT_EQ(dialogs, 1);
    }
    ASSERT_TRUE(PumpUntil(
        [&] { return ReadFileBytes(printed).find("%%EOF") != std::string::npos; }, std::chrono::seconds(60)));
    EXPECT_EQ(ReadFileBytes(printed).substr(0, 5), "%PDF-");

    const std::filesystem::path pdf = m_work / "report.pdf";
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    const std::string uri = "file://" + pdf.string();
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
    bool finished = false;
    std::string failure;
    shown->PrintWithSettings(settings, [&](const std::string& error) {
        finished = true;
        failure = error;
    });
    g_object_unref(settings);
    ASSERT_TRUE(PumpUntil([&] { return finished; }, std::chrono::seconds(60)));
    EXPECT_EQ(failure, "");
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0; }));
    EXPECT_EQ(ReadFileBytes(pdf).substr(0, 5), "%PDF-");
}

} // namespace
} // namespace vantorel::test
