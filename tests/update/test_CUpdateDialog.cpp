#include "update/CUpdateDialog.h"

#include "support/GuiTestSupport.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::Gate;
using test::PumpUntil;

const std::string kOldDatabase = "<r><directory name='Old'/></r>\n";
constexpr int kNoResponse = 12345;

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFileBytes(DatabasePath(), kOldDatabase);
        m_parent.set_title("parent");
        m_parent.show();
    }

    fs::path DatabasePath() const { return m_folder / "dirdata.xml"; }

    UpdateParameters Parameters(const std::string& url) const {
        return test::TestParameters(url, DatabasePath(),
                                    std::chrono::seconds(300)); // only a cancel ends a stall here
    }

    // Serves a database of known length in two halves, the second only once
    // m_release opens.
    void ServeInTwoHalves(const std::string& database) {
        m_server.Server().Get("/dirdata.xml", [this, database](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(database.size(), "application/xml",
                                          [this, database](size_t offset, size_t, httplib::DataSink& sink) {
                                              const size_t half = database.size() / 2;
                                              if (offset == 0) {
                                                  sink.write(database.data(), half);
                                                  return true;
                                              }
                                              m_release.Wait();
                                              sink.write(database.data() + half, database.size() - half);
                                              return true;
                                          });
        });
        m_server.Start();
    }

    // Shows the dialog without a nested main loop and notes how it ends.
    void Show(CUpdateDialog& dialog) {
        dialog.signal_response().connect([this](int response) { m_response = response; });
        dialog.show();
    }

    bool Responded() const { return m_response != kNoResponse; }

    // Opened before the server stops, so no handler is left waiting on it.
    void TearDown() override {
        m_release.Open();
        m_server.Stop();
    }

    test::TempDir m_folder;
    Gate m_release; // holds the rest of an answer back
    test::TestHttpServer m_server;
    Gtk::Window m_parent;
    int m_response = kNoResponse;
};

void CollectWidgets(Gtk::Widget& widget, std::vector<Gtk::Widget*>& all) {
    all.push_back(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        container->forall([&all](Gtk::Widget& child) { CollectWidgets(child, all); });
    }
}

// What the user would do to get rid of the dialog: Escape, and the window
// manager's close.
void TryToClose(Gtk::Dialog& dialog) {
    GdkEvent* escape = gdk_event_new(GDK_KEY_PRESS);
    escape->key.window = GDK_WINDOW(g_object_ref(dialog.get_window()->gobj()));
    escape->key.send_event = TRUE;
    escape->key.time = GDK_CURRENT_TIME;
    escape->key.keyval = GDK_KEY_Escape;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_Escape, &keys,
                                          &count) &&
        count > 0) {
        escape->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    gdk_event_set_device(escape, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(escape);
    gdk_event_free(escape);

    g_signal_emit_by_name(dialog.gobj(), "close"); // the dialog's own Escape binding
    dialog.close();                                // a delete event, as from the close box
    while (Gtk::Main::events_pending()) {
        Gtk::Main::iteration(false);
    }
}

TEST_F(UpdateDialogTest, ShowsProgressCannotBeClosedAndEndsWithTheInstalledResult) {
    const std::string database = test::MakeDatabase(400);
    ServeInTwoHalves(database);
    CUpdateDialog dialog(m_parent, Parameters(m_server.Url("/dirdata.xml")));
    Show(dialog);

    EXPECT_EQ(dialog.get_title(), "Update directory database");
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_FALSE(dialog.get_deletable());
    EXPECT_EQ(dialog.get_transient_for(), &m_parent);
    std::vector<Gtk::Widget*> widgets;
    CollectWidgets(dialog, widgets);
    int buttons = 0;
    bool textShown = false;
    for (Gtk::Widget* widget : widgets) {
        buttons += dynamic_cast<Gtk::Button*>(widget) != nullptr ? 1 : 0;
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        textShown |= label != nullptr && label->get_text() == "Please wait while the directory database is updated" &&
                     label->is_visible();
    }
    EXPECT_EQ(buttons, 0);
    EXPECT_TRUE(textShown);

    auto* progress = dynamic_cast<Gtk::ProgressBar*>(test::FindWidgetByName(dialog, "update-progress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->get_fraction(), 0.0);
    // Half the database has come; the rest waits for the gate.
    ASSERT_TRUE(PumpUntil([&] { return progress->get_fraction() >= 0.45; }));
    EXPECT_LT(progress->get_fraction(), 1.0);
    EXPECT_TRUE(dialog.IsWorking());

    TryToClose(dialog);
    EXPECT_FALSE(Responded());
    EXPECT_TRUE(dialog.get_visible());
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);

    m_release.Open();
    ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
    EXPECT_EQ(m_response, UpdateOutcome::Installed);
    EXPECT_FALSE(dialog.IsWorking());                             // the worker thread has been joined
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == database); // not printed: too long
}

TEST_F(UpdateDialogTest, EndsWithTheFailureResultWhenTheUpdateIsRefused) {
    m_server.Server().Get("/dirdata.xml", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>Not Found</body></html>", "text/html");
    });
    m_server.Start();
    CUpdateDialog dialog(m_parent, Parameters(m_server.Url("/dirdata.xml")));
    Show(dialog);
    ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
    EXPECT_EQ(m_response, UpdateOutcome::NotRetrieved);
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
}

TEST_F(UpdateDialogTest, EndsWithInternalErrorWithoutAnAddressOrPath) {
    const UpdateParameters noAddress = Parameters("");
    UpdateParameters noPath = Parameters("http://127.0.0.1:1/dirdata.xml");
    noPath.databasePath.clear();
    for (const UpdateParameters& parameters : {noAddress, noPath}) {
        m_response = kNoResponse;
        CUpdateDialog dialog(m_parent, parameters);
        Show(dialog);
        ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
        EXPECT_EQ(m_response, UpdateOutcome::InternalError);
        EXPECT_FALSE(dialog.IsWorking());
    }
}

// An exception that leaves the download on the worker's thread ends the
// update as not retrieved, with the reason, and the database stays as it was.
TEST_F(UpdateDialogTest, AnExceptionInTheDownloadEndsItAsNotRetrievedAndInstallsNothing) {
    CUpdateDialog dialog(m_parent, Parameters("http://127.0.0.1:1/dirdata.xml"),
                         [](const UpdateParameters&) -> UpdateOutcome { throw std::length_error("basic_string"); });
    Show(dialog);
    ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
    EXPECT_EQ(m_response, UpdateOutcome::NotRetrieved);
    EXPECT_FALSE(dialog.IsWorking());
    EXPECT_EQ(dialog.Outcome().failure, UpdateFailure::Internal);
    EXPECT_EQ(dialog.Outcome().detail, "basic_string");
    EXPECT_EQ(UpdateOutcomeMessage(dialog.Outcome()).text, "The update could not be retrieved");
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
}

// The dialog owns its worker: going away while a download hangs cancels the
// download and waits for the thread, well before any time-out would.
TEST_F(UpdateDialogTest, DestroyingTheDialogCancelsAStalledDownloadAndJoinsTheWorker) {
    auto requested = std::make_shared<std::atomic<bool>>(false);
    m_server.Server().Get("/dirdata.xml", [this, requested](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/xml", [this, requested](size_t, httplib::DataSink& sink) {
            sink.write("<r>", 3);
            *requested = true;
            m_release.Wait();
            return false;
        });
    });
    m_server.Start();
    auto dialog = std::make_unique<CUpdateDialog>(m_parent, Parameters(m_server.Url("/dirdata.xml")));
    Show(*dialog);
    ASSERT_TRUE(PumpUntil([&] { return requested->load() && dialog->IsWorking(); }));

    const auto start = std::chrono::steady_clock::now();
    dialog.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)); // the stall time-out is 300 s
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
    EXPECT_EQ(test::FolderEntries(m_folder.Path()), std::set<std::string>{"dirdata.xml"});
    EXPECT_FALSE(Responded());
}

TEST_F(UpdateDialogTest, RunDatabaseUpdateReturnsTheOutcome) {
    const std::string database = test::MakeDatabase(5);
    m_server.Server().Get("/dirdata.xml", [database](const httplib::Request&, httplib::Response& response) {
        response.set_content(database, "application/xml");
    });
    m_server.Server().Get("/missing.xml",
                          [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    m_server.Start();
    const UpdateOutcome missing = RunDatabaseUpdate(m_parent, Parameters(m_server.Url("/missing.xml")));
    EXPECT_EQ(missing, UpdateOutcome::NotRetrieved);
    EXPECT_EQ(missing.failure, UpdateFailure::HttpStatus) << "the worker's failure comes along: " << missing.detail;
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
    EXPECT_EQ(RunDatabaseUpdate(m_parent, Parameters(m_server.Url("/dirdata.xml"))), UpdateOutcome::Installed);
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == database); // not printed: too long
    EXPECT_EQ(RunDatabaseUpdate(m_parent, Parameters("")), UpdateOutcome::InternalError);
}

} // namespace
} // namespace vantorel
