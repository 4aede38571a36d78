// The submission page check through the real main window: the Directories
// menu's shortcut, the progress dialog and its Cancel, then the results
// window's statuses, filter, sort, row activation and export, against pages
// served on 127.0.0.1.

#include "checks/PageCheckDialog.h"
#include "checks/PageCheckResultsWindow.h"
#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/TestHttpServer.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace vantorel::test {
namespace {

const char kFormPage[] = R"(<html><body><form action="/added" method="post">
<input name="url"><input name="title"><textarea name="description"></textarea>
<input type="submit" value="Add"></form></body></html>)";

// The directories in list order: one page in each state the check tells
// apart, and one whose page is held back until the test lets it go.
struct Directory {
    const char* name;
    const char* path;
    const char* status;  // as the results window shows it
    const char* details; // as the results window shows it
};
const Directory kDirectories[] = {
    {"Alpha Directory", "/ok", "ok", "HTTP 200"},
    {"Bravo Lost Field", "/lost-field", "fields missing", "HTTP 200; missing: title"},
    {"Charlie No Form", "/no-form", "no form", "HTTP 200"},
    {"Delta Parked", "/parked", "dead", "HTTP 200; a parked or closed domain (\"this domain is for sale\")"},
    {"Echo Gone", "/gone", "dead", "http: HTTP status 404"},
    {"Foxtrot Held", "/held", "ok", "HTTP 200"},
};
constexpr std::size_t kCount = std::size(kDirectories);

// The results window's rows as shown, top to bottom: status, directory, details.
std::vector<std::vector<std::string>> ShownTable(PageCheckResultsWindow& window) {
    std::vector<std::vector<std::string>> table = ShownCells(window.View());
    for (std::vector<std::string>& row : table) {
        row.resize(3);
    }
    return table;
}

std::vector<std::string> Column(const std::vector<std::vector<std::string>>& table, std::size_t column) {
    std::vector<std::string> values;
    for (const std::vector<std::string>& row : table) {
        values.push_back(row[column]);
    }
    return values;
}

class PageCheckWindowTest : public WindowTest {
protected:
    PageCheckWindowTest() : WindowTest(1000) {}

    void SetUp() override {
        httplib::Server& server = m_server.Server();
        server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>start</body></html>", "text/html");
        });
        server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kFormPage, "text/html");
        });
        server.Get("/lost-field", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<form><input name="url"><textarea name="description"></textarea></form>)",
                                 "text/html");
        });
        server.Get("/no-form", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><p>We take no new sites.</p></body></html>", "text/html");
        });
        server.Get("/parked", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><h1>This domain is for sale</h1></body></html>", "text/html");
        });
        server.Get("/gone", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<html><body>Not Found</body></html>", "text/html");
        });
        server.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            HoldUntilReleased();
            response.set_content(kFormPage, "text/html");
        });
        m_server.Start();

        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
        for (const Directory& directory : kDirectories) {
            xml += std::string("<directory name=\"") + directory.name + "\" submiturl=\"" +
                   m_server.Url(directory.path) + "\" onsubmit=\"Thank you\">\n";
            xml += "  <item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>\n"
                   "  <item name=\"title\" index=\"0\" type=\"edit\" value=\"#title#\"/>\n"
                   "  <item name=\"description\" index=\"0\" type=\"edit\" value=\"#desc#\"/>\n"
                   "</directory>\n";
        }
        xml += "</r>\n";
        WriteDatabase(xml);

        CProfileList profiles;
        profiles.AddProfile(SampleProfile("acme"));
        std::ostringstream state;
        ASSERT_TRUE(WriteStateStream(state, "acme", profiles));
        WriteStateFile(state.str());
        StartWindowAt(m_server.Url("/"));
    }

    void TearDown() override {
        WindowTest::TearDown();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = INT_MAX;
        }
        m_signal.notify_all();
        m_server.Stop();
    }

    // The held page: each request waits until the test releases it.
    void HoldUntilReleased() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int arrival = m_held++;
        m_signal.wait(lock, [&] { return m_released > arrival; });
        ++m_answered;
    }
    void ReleaseHeldPages() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = m_held;
        }
        m_signal.notify_all();
    }
    int HeldCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    int AnsweredCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answered;
    }

    // Presses the command's shortcut. The progress dialog is modal: the key
    // press returns when it has ended; onProgress sees it while it runs, once
    // every page but the held one has been checked.
    void RunCheckByShortcut(const std::function<void(PageCheckDialog&)>& onProgress) {
        bool seen = false;
        DialogResponder responder([&](Gtk::Dialog& shown) {
            auto* dialog = dynamic_cast<PageCheckDialog*>(&shown);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            auto* bar = dynamic_cast<Gtk::ProgressBar*>(FindWidgetByName(*dialog, "page-check-progress"));
            ASSERT_NE(bar, nullptr);
            const std::string almost = std::to_string(kCount - 1) + " of " + std::to_string(kCount) + " checked";
            // The held page's request has come and waits.
            EXPECT_TRUE(PumpUntil([&] { return bar->get_text() == almost && HeldCount() > AnsweredCount(); }))
                << bar->get_text().raw();
            EXPECT_EQ(dialog->DoneCount(), kCount - 1);
            EXPECT_DOUBLE_EQ(bar->get_fraction(), double(kCount - 1) / double(kCount));
            EXPECT_TRUE(dialog->IsWorking());
            onProgress(*dialog);
        });
        SendKey(*m_harness.window, GDK_KEY_K, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        EXPECT_TRUE(seen);
    }

    TestHttpServer m_server;

    std::mutex m_mutex;
    std::condition_variable m_signal;
    int m_held = 0;     // requests of the held page so far
    int m_released = 0; // the first this many of them may answer
    int m_answered = 0;
};

TEST_F(PageCheckWindowTest, TheCheckShowsEachStatusFiltersSortsOpensAndExports) {
    RunCheckByShortcut([&](PageCheckDialog&) { ReleaseHeldPages(); });
    PageCheckResultsWindow* window = m_harness.window->Parts().pageCheck.Results();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->get_visible());

    // Every directory in list order, with its status and why.
    std::vector<std::vector<std::string>> expected;
    for (const Directory& directory : kDirectories) {
        expected.push_back({directory.status, directory.name, directory.details});
    }
    EXPECT_EQ(ShownTable(*window), expected);
    EXPECT_NE(FindWidgetByName(*window, "2 ok, 1 fields missing, 1 no form, 2 dead"), nullptr);

    // The filter by status, as the user picks it.
    struct Filter {
        const char* id;
        std::vector<std::string> shown;
    };
    const Filter filters[] = {
        {"ok", {"Alpha Directory", "Foxtrot Held"}},
        {"fields missing", {"Bravo Lost Field"}},
        {"no form", {"Charlie No Form"}},
        {"dead", {"Delta Parked", "Echo Gone"}},
        {"all", Column(expected, 1)},
    };
    for (const Filter& filter : filters) {
        window->Filter().set_active_id(filter.id);
        EXPECT_EQ(window->ShownDirectories(), filter.shown) << filter.id;
    }

    // A click on a column's header sorts by it; another click turns the order round.
    Gtk::TreeViewColumn* statusColumn = window->View().get_column(0);
    Gtk::TreeViewColumn* directoryColumn = window->View().get_column(1);
    statusColumn->clicked();
    EXPECT_EQ(Column(ShownTable(*window), 0),
              (std::vector<std::string>{"ok", "ok", "fields missing", "no form", "dead", "dead"}));
    statusColumn->clicked();
    EXPECT_EQ(Column(ShownTable(*window), 0),
              (std::vector<std::string>{"dead", "dead", "no form", "fields missing", "ok", "ok"}));
    directoryColumn->clicked();
    directoryColumn->clicked();
    EXPECT_EQ(window->ShownDirectories(),
              (std::vector<std::string>{"Foxtrot Held", "Echo Gone", "Delta Parked", "Charlie No Form",
                                        "Bravo Lost Field", "Alpha Directory"}));
    // Sorting and filtering together: the filter keeps the order.
    window->Filter().set_active_id("dead");
    EXPECT_EQ(window->ShownDirectories(), (std::vector<std::string>{"Echo Gone", "Delta Parked"}));

    // Activating a row opens its directory as a click on its list entry does:
    // the entry is selected, its page opens and is filled.
    window->Filter().set_active_id("fields missing");
    const int opened = m_harness.recorded.opened;
    const int fills = m_harness.recorded.fills;
    window->View().row_activated(Gtk::TreePath("0"), *statusColumn);
    EXPECT_EQ(m_harness.window->Parts().list.Selected(), m_harness.IndexOf("Bravo Lost Field"));
    EXPECT_TRUE(m_harness.WaitForAddress(m_server.Url("/lost-field")));
    EXPECT_TRUE(m_harness.WaitForFills(fills + 1));
    EXPECT_EQ(m_harness.recorded.opened, opened + 1);
    // The fill found the fields the page has and reports the one it lost.
    EXPECT_TRUE(m_harness.recorded.lastFill.ok);
    EXPECT_EQ(m_harness.recorded.lastFill.filled, 2);
    EXPECT_EQ(m_harness.recorded.lastFill.skipped, 1);

    // The export writes every result, whatever the filter shows, in list order.
    std::string csv = "Directory,Status,Address,Final address,HTTP status,Details\r\n";
    for (const Directory& directory : kDirectories) {
        const std::string address = m_server.Url(directory.path);
        const bool gone = std::string(directory.path) == "/gone";
        std::string details = directory.details;
        if (details.find('"') != std::string::npos) {
            details = "\"HTTP 200; a parked or closed domain (\"\"this domain is for sale\"\")\"";
        }
        csv += std::string(directory.name) + "," + directory.status + "," + address + "," + address + "," +
               (gone ? "404" : "200") + "," + details + "\r\n";
    }
    const std::filesystem::path exported = m_data / "results.csv";
    std::string error;
    ASSERT_TRUE(window->ExportCsv(exported.string(), error)) << error;
    EXPECT_EQ(ReadFileBytes(exported), csv);

    // A folder that is not there: an error, and no file.
    const std::filesystem::path nowhere = m_data / "missing" / "results.csv";
    EXPECT_FALSE(window->ExportCsv(nowhere.string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // The data folder's own files are never written over, by any name.
    const std::string state = ReadFileBytes(m_data / "sv.dat");
    std::filesystem::create_symlink(m_data / "dirdata.xml", m_data / "linked.csv");
    for (const std::filesystem::path& own : {m_data / "sv.dat", m_data / "linked.csv", m_data / "history.sqlite"}) {
        EXPECT_FALSE(window->ExportCsv(own.string(), error)) << own;
        EXPECT_NE(error.find("never writes over it"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), state);
    EXPECT_TRUE(std::filesystem::is_symlink(m_data / "linked.csv"));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(PageCheckWindowTest, TheExportButtonWritesTheFileTheChooserNames) {
    RunCheckByShortcut([&](PageCheckDialog&) { ReleaseHeldPages(); });
    PageCheckResultsWindow* window = m_harness.window->Parts().pageCheck.Results();
    ASSERT_NE(window, nullptr);
    const std::filesystem::path chosen = m_data / "chosen.csv";
    const std::filesystem::path direct = m_data / "direct.csv";
    std::string error;
    ASSERT_TRUE(window->ExportCsv(direct.string(), error)) << error;

    DialogResponder responder([&](Gtk::Dialog& shown) {
        auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(&shown);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->get_current_name(), "submission-pages.csv");
        chooser->set_current_folder(m_data.Path().string());
        chooser->set_current_name("chosen.csv");
        EXPECT_TRUE(PumpUntil([&] { return chooser->get_filename() == chosen.string(); }));
        chooser->response(Gtk::RESPONSE_ACCEPT);
    });
    auto* button = dynamic_cast<Gtk::Button*>(FindWidgetByName(*window, "_Export CSV…"));
    ASSERT_NE(button, nullptr);
    button->clicked();
    EXPECT_EQ(responder.HandledCount(), 1);
    ASSERT_TRUE(std::filesystem::exists(chosen));
    EXPECT_EQ(ReadFileBytes(chosen), ReadFileBytes(direct));
}

// Cancel, Escape or the close box while a page is still on its way: the
// dialog ends without waiting for that page, its worker is gone, nothing is
// shown, and the window goes on as before.
TEST_F(PageCheckWindowTest, CancellingStopsTheCheckWithoutWaitingForThePage) {
    const std::function<void(PageCheckDialog&)> ways[] = {
        [](PageCheckDialog& dialog) { dialog.CancelButton().clicked(); },
        [](PageCheckDialog& dialog) { SendKey(dialog, GDK_KEY_Escape); },
        [](PageCheckDialog& dialog) {
            GdkEvent* event = gdk_event_new(GDK_DELETE);
            event->any.window = GDK_WINDOW(g_object_ref(dialog.get_window()->gobj()));
            event->any.send_event = TRUE;
            gtk_main_do_event(event);
            gdk_event_free(event);
        },
    };
    int way = 0;
    for (const auto& cancel : ways) {
        SCOPED_TRACE(way++);
        bool ended = false;
        RunCheckByShortcut([&](PageCheckDialog& dialog) {
            cancel(dialog);
            // Escape closes the dialog from an idle callback.
            EXPECT_TRUE(PumpUntil([&] { return !dialog.CancelButton().get_sensitive(); }));
            // The held page has not answered, yet the worker ends.
            ended = PumpUntil([&] { return !dialog.IsWorking(); });
            EXPECT_EQ(AnsweredCount(), way - 1);
        });
        EXPECT_TRUE(ended);
        EXPECT_EQ(m_harness.window->Parts().pageCheck.Results(), nullptr);
        // Answered only now: the check did not wait for it.
        EXPECT_EQ(HeldCount(), way);
        ReleaseHeldPages();
        EXPECT_TRUE(PumpUntil([&] { return AnsweredCount() == way; }));
    }

    // The window goes on: a directory chosen opens and fills.
    const int fills = m_harness.recorded.fills;
    m_harness.UserSelectsEntry(0);
    EXPECT_TRUE(m_harness.WaitForAddress(m_server.Url("/ok")));
    EXPECT_TRUE(m_harness.WaitForFills(fills + 1));
    EXPECT_EQ(m_harness.recorded.lastFill.filled, 3);
    EXPECT_TRUE(m_messages.Messages().empty());
}

// An exception that leaves the check's work on its thread stops the check,
// not the program: the progress dialog ends, the user is told why in a
// message box, and the run gives nothing back.
TEST(PageCheckDialogFailure, AnExceptionInTheWorkIsToldAndTheRunGivesNothing) {
    Gtk::Window parent;
    std::mutex mutex;
    std::condition_variable shown;
    bool dialogSeen = false;
    std::string told;
    std::string detail;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        if (auto* message = dynamic_cast<Gtk::MessageDialog*>(&dialog)) {
            told = message->property_text().get_value();
            detail = message->property_secondary_text().get_value();
            message->response(Gtk::RESPONSE_OK);
            return;
        }
        // The work throws only once its dialog is on the screen.
        std::lock_guard<std::mutex> lock(mutex);
        dialogSeen = true;
        shown.notify_all();
    });
    PageCheckDialog dialog(parent, "Check Listings", "Looking", 3, [&](const PageCheckOptions&) {
        std::unique_lock<std::mutex> lock(mutex);
        shown.wait(lock, [&] { return dialogSeen; });
        throw std::runtime_error("the listing page could not be parsed");
    });
    EXPECT_FALSE(dialog.RunWork());
    EXPECT_FALSE(dialog.IsWorking());
    EXPECT_EQ(responder.HandledCount(), 2);
    EXPECT_EQ(told, "Check Listings stopped on an internal error");
    EXPECT_NE(detail.find("the listing page could not be parsed"), std::string::npos) << detail;
}

} // namespace
} // namespace vantorel::test
