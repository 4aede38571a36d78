/*
 * Drives the database update dialog against a local HTTP server and checks how each way of ending
 * it leaves dirdata.xml. The fixture writes a known old database and shows a parent window. Its
 * servers can hold an answer back on a Gate, so a test can look at progress mid-download or cancel
 * a transfer that never finishes. Show only connects the response signal, and the tests pump GTK
 * events until the dialog responds. RunDatabaseUpdate is checked for the same outcomes, including
 * each kind of signature refusal.
 */
#include "update/CUpdateDialog.h"

#include "support/GuiTestSupport.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::Gate;
using test::PumpUntil;

// The bytes every failed or cancelled update must leave in place, compared byte for byte.
const std::string kOldDatabase = "<r><directory name='Old'/></r>\n";
// Marks that no response has come yet; Responded compares against it, and looping tests reset
// m_response to it for each new dialog.
constexpr int kNoResponse = 12345;

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before each test, so the folder starts holding only dirdata.xml with known
        // content.
        test::WriteFileBytes(DatabasePath(), kOldDatabase);
        m_parent.set_title("parent");
        // Shown so the dialog has a real window to be transient for; the first test checks that it
        // is.
        m_parent.show();
    }

    fs::path DatabasePath() const { return m_folder / "dirdata.xml"; }

    UpdateParameters Parameters(const std::string& url) const {
        // With a 300 s stall time-out, a test that ends in under 10 s shows the cancel ended the
        // transfer, not the time-out.
        return test::TestParameters(url, DatabasePath(),
                                    std::chrono::seconds(300)); // only a cancel ends a stall here
    }

    // Serves a database of known length in two halves, the second only once
    // m_release opens.
    void ServeInTwoHalves(const std::string& database) {
        // The length is given up front. For a 1000-byte database the provider is first called at
        // offset 0 and sends bytes 0 to 499. It is called again at offset 500, where it waits on
        // m_release before sending the last 500 bytes, so the progress bar can stop near one half.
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
        // The signature covers the whole database, so it matches only a complete download.
        test::ServeSignature(m_server.Server(), "/dirdata.xml", database);
        m_server.Start();
    }

    // Serves at /dirdata.xml an answer that never ends: a first piece, then
    // nothing until the test ends. `requested` turns true once it has begun.
    void ServeWithoutEnd(std::shared_ptr<std::atomic<bool>> requested) {
        m_server.Server().Get("/dirdata.xml", [this, requested](const httplib::Request&, httplib::Response& response) {
            // Chunked with no length: one piece "<r>" goes out, the flag is set, and the handler
            // then blocks on the gate.
            response.set_chunked_content_provider("application/xml",
                                                  [this, requested](size_t, httplib::DataSink& sink) {
                                                      sink.write("<r>", 3);
                                                      *requested = true;
                                                      m_release.Wait();
                                                      // Once the gate opens, returning false ends the
                                                      // answer instead of sending more.
                                                      return false;
                                                  });
        });
        test::ServeSignature(m_server.Server(), "/dirdata.xml", "<r/>");
        m_server.Start();
    }

    // The database as it was, and nothing else in its folder.
    void ExpectDatabaseUntouched(const std::string& context = {}) const {
        // Comparing the folder listing also catches a temporary file left beside the database.
        EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase) << context;
        EXPECT_EQ(test::FolderEntries(m_folder.Path()), std::set<std::string>{"dirdata.xml"}) << context;
    }

    // Shows the dialog without a nested main loop and notes how it ends.
    void Show(CUpdateDialog& dialog) {
        // m_response stays kNoResponse until the dialog emits a response.
        dialog.signal_response().connect([this](int response) { m_response = response; });
        // show() rather than run(), so no nested loop blocks the test; PumpUntil turns the main
        // loop instead.
        dialog.show();
    }

    bool Responded() const { return m_response != kNoResponse; }

    // Opened before the server stops, so no handler is left waiting on it.
    void TearDown() override {
        // Members are destroyed in reverse order, so m_server goes before m_release; the Gate's
        // own destructor would open too late for Stop. Hence the explicit Open first.
        m_release.Open();
        m_server.Stop();
    }

    test::TempDir m_folder;
    Gate m_release; // holds the rest of an answer back
    test::TestHttpServer m_server;
    Gtk::Window m_parent;
    // Set by the response handler connected in Show.
    int m_response = kNoResponse;
};

// Walks depth first and uses forall, which also reaches internal children such as the dialog's
// action area, where its buttons sit.
void CollectWidgets(Gtk::Widget& widget, std::vector<Gtk::Widget*>& all) {
    all.push_back(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        container->forall([&all](Gtk::Widget& child) { CollectWidgets(child, all); });
    }
}

// The Escape key pressed on the dialog, as the keyboard delivers it.
void PressEscape(Gtk::Dialog& dialog) {
    // gdk_event_free drops a reference to the event's window, so one is taken here.
    GdkEvent* escape = gdk_event_new(GDK_KEY_PRESS);
    escape->key.window = GDK_WINDOW(g_object_ref(dialog.get_window()->gobj()));
    escape->key.send_event = TRUE;
    escape->key.time = GDK_CURRENT_TIME;
    escape->key.keyval = GDK_KEY_Escape;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // The hardware keycode comes from the keymap, so handlers that look at the keycode also see
    // Escape; when the keymap has no entry it stays 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_Escape, &keys,
                                          &count) &&
        count > 0) {
        escape->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    // Tied to the default seat's keyboard, so the event carries a keyboard device as a real key
    // press does.
    gdk_event_set_device(escape, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Handed straight to GTK's event dispatch, the path a real key press takes.
    gtk_main_do_event(escape);
    gdk_event_free(escape);
}

TEST_F(UpdateDialogTest, ShowsProgressAndACancelButtonAndEndsWithTheInstalledResult) {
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
    std::vector<std::string> buttons;
    bool textShown = false;
    for (Gtk::Widget* widget : widgets) {
        // Only visible buttons count, so hidden response buttons do not change the expected list
        // of just "_Cancel".
        if (auto* button = dynamic_cast<Gtk::Button*>(widget); button != nullptr && button->is_visible()) {
            buttons.push_back(button->get_label());
        }
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        textShown |= label != nullptr && label->get_text() == "Please wait while the directory database is updated" &&
                     label->is_visible();
    }
    EXPECT_EQ(buttons, std::vector<std::string>{"_Cancel"});
    EXPECT_TRUE(textShown);

    auto* progress = dynamic_cast<Gtk::ProgressBar*>(test::FindWidgetByName(dialog, "update-progress"));
    ASSERT_NE(progress, nullptr);
    // Nothing has been pumped yet, so no progress can have been reported.
    EXPECT_EQ(progress->get_fraction(), 0.0);
    // Half the database has come; the rest waits for the gate.
    ASSERT_TRUE(PumpUntil([&] { return progress->get_fraction() >= 0.45; }));
    // Strictly below 1.0, because the second half is still held by the gate.
    EXPECT_LT(progress->get_fraction(), 1.0);
    EXPECT_TRUE(dialog.IsWorking());
    // Mid-download the old file is still in place; it is replaced only once the whole answer has
    // come.
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);

    // Lets the handler send the second half, so the download can complete and be installed.
    m_release.Open();
    ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
    EXPECT_EQ(m_response, UpdateOutcome::Installed);
    EXPECT_FALSE(dialog.IsWorking());                             // the worker thread has been joined
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == database); // not printed: too long
}

// A download that never ends is cancelled from the dialog, by its button, by
// Escape and by the window manager's close: the transfer stops, the
// temporary file goes and the dialog ends with Cancelled.
TEST_F(UpdateDialogTest, CancelStopsADownloadThatNeverEnds) {
    // Each entry names a way of cancelling for the failure messages and carries the action that
    // performs it.
    const std::pair<const char*, std::function<void(CUpdateDialog&)>> ways[] = {
        {"the Cancel button",
         [](CUpdateDialog& dialog) {
             auto* button = dynamic_cast<Gtk::Button*>(test::FindWidgetByName(dialog, "update-cancel"));
             ASSERT_NE(button, nullptr);
             button->clicked();
         }},
        {"Escape", PressEscape},
        {"the window manager's close", [](CUpdateDialog& dialog) { dialog.close(); }},
    };
    auto requested = std::make_shared<std::atomic<bool>>(false);
    ServeWithoutEnd(requested);
    // The gate stays closed through the loop, so every request hangs the same way and each earlier
    // handler stays blocked until TearDown.
    for (const auto& [name, cancel] : ways) {
        // Reset for each dialog, so Responded and requested reflect only this one.
        m_response = kNoResponse;
        *requested = false;
        CUpdateDialog dialog(m_parent, Parameters(m_server.Url("/dirdata.xml")));
        Show(dialog);
        // Both conditions are needed: the server has begun answering and the worker is running, so
        // the cancel hits an active transfer.
        ASSERT_TRUE(PumpUntil([&] { return requested->load() && dialog.IsWorking(); })) << name;
        const auto start = std::chrono::steady_clock::now();
        cancel(dialog);
        ASSERT_TRUE(PumpUntil([&] { return Responded(); })) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << name; // the stall: 300 s
        EXPECT_EQ(m_response, UpdateOutcome::Cancelled) << name;
        EXPECT_EQ(dialog.Outcome().result, UpdateOutcome::Cancelled) << name;
        EXPECT_FALSE(dialog.IsWorking()) << name;
        ExpectDatabaseUntouched(name);
    }
}

TEST_F(UpdateDialogTest, CancelBeforeTheWorkerStartsDownloadsNothing) {
    // Counts requests to any path; every one is answered 404.
    std::atomic<int> requests{0};
    m_server.Server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.status = 404;
    });
    m_server.Start();
    CUpdateDialog dialog(m_parent, Parameters(m_server.Url("/dirdata.xml")));
    Show(dialog);
    PressEscape(dialog); // before the first tick of its start timer
    ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
    EXPECT_EQ(m_response, UpdateOutcome::Cancelled);
    EXPECT_EQ(dialog.Outcome().result, UpdateOutcome::Cancelled) << "what the command reports";
    EXPECT_FALSE(dialog.IsWorking());
    // Zero requests show that the worker never started, not that it started and was stopped.
    EXPECT_EQ(requests.load(), 0);
    ExpectDatabaseUntouched();
}

TEST_F(UpdateDialogTest, EndsWithTheFailureResultWhenTheUpdateIsRefused) {
    // A 404 with an HTML body, so the refusal comes from the status and not from a missing route.
    m_server.Server().Get("/dirdata.xml", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>Not Found</body></html>", "text/html");
    });
    // A signature route exists, so the outcome depends on the 404 alone.
    test::ServeSignature(m_server.Server(), "/dirdata.xml", "<r/>");
    m_server.Start();
    CUpdateDialog dialog(m_parent, Parameters(m_server.Url("/dirdata.xml")));
    Show(dialog);
    ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
    // A refused download reports NotRetrieved, and the old file is kept.
    EXPECT_EQ(m_response, UpdateOutcome::NotRetrieved);
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
}

TEST_F(UpdateDialogTest, EndsWithInternalErrorWithoutAnAddressOrPath) {
    const UpdateParameters noAddress = Parameters("");
    UpdateParameters noPath = Parameters("http://127.0.0.1:1/dirdata.xml");
    // noPath keeps a well-formed address and only clears the database path, so each case lacks
    // exactly one of the two.
    noPath.databasePath.clear();
    for (const UpdateParameters& parameters : {noAddress, noPath}) {
        // Reset so Responded waits for this dialog's response, not the previous one's.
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
    // The third argument stands in for the download; it throws, and the dialog has to turn the
    // exception into an outcome.
    CUpdateDialog dialog(m_parent, Parameters("http://127.0.0.1:1/dirdata.xml"),
                         [](const UpdateParameters&) -> UpdateOutcome { throw std::length_error("basic_string"); });
    Show(dialog);
    ASSERT_TRUE(PumpUntil([&] { return Responded(); }));
    EXPECT_EQ(m_response, UpdateOutcome::NotRetrieved);
    EXPECT_FALSE(dialog.IsWorking());
    EXPECT_EQ(dialog.Outcome().failure, UpdateFailure::Internal);
    // The exception's what() text becomes the outcome's detail.
    EXPECT_EQ(dialog.Outcome().detail, "basic_string");
    // The message is only the first line, with no second line for this failure.
    EXPECT_EQ(UpdateOutcomeMessage(dialog.Outcome()).text, "The update could not be retrieved");
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
}

// The dialog owns its worker: going away while a download hangs cancels the
// download and waits for the thread, well before any time-out would.
TEST_F(UpdateDialogTest, DestroyingTheDialogCancelsAStalledDownloadAndJoinsTheWorker) {
    auto requested = std::make_shared<std::atomic<bool>>(false);
    ServeWithoutEnd(requested);
    // Held in a unique_ptr, so its destruction can be timed on its own.
    auto dialog = std::make_unique<CUpdateDialog>(m_parent, Parameters(m_server.Url("/dirdata.xml")));
    Show(*dialog);
    ASSERT_TRUE(PumpUntil([&] { return requested->load() && dialog->IsWorking(); }));

    const auto start = std::chrono::steady_clock::now();
    // The destructor has to cancel the hanging transfer and join the worker; under 10 s against
    // the 300 s stall shows it did not wait for the time-out.
    dialog.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)); // the stall time-out is 300 s
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
    EXPECT_EQ(test::FolderEntries(m_folder.Path()), std::set<std::string>{"dirdata.xml"});
    // Destroying the dialog emits no response.
    EXPECT_FALSE(Responded());
}

TEST_F(UpdateDialogTest, RunDatabaseUpdateReturnsTheOutcome) {
    const std::string database = test::MakeDatabase(5);
    m_server.Server().Get("/dirdata.xml", [database](const httplib::Request&, httplib::Response& response) {
        response.set_content(database, "application/xml");
    });
    m_server.Server().Get("/missing.xml",
                          [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    test::ServeSignature(m_server.Server(), "/dirdata.xml", database);
    // Each path has its own signature route, so the missing file fails on its HTTP status and not
    // on the signature.
    test::ServeSignature(m_server.Server(), "/missing.xml", database);
    m_server.Start();
    const UpdateOutcome missing = RunDatabaseUpdate(m_parent, Parameters(m_server.Url("/missing.xml")));
    EXPECT_EQ(missing, UpdateOutcome::NotRetrieved);
    EXPECT_EQ(missing.failure, UpdateFailure::HttpStatus) << "the worker's failure comes along: " << missing.detail;
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase);
    // The same server and parameters with a served file install it.
    EXPECT_EQ(RunDatabaseUpdate(m_parent, Parameters(m_server.Url("/dirdata.xml"))), UpdateOutcome::Installed);
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == database); // not printed: too long
    // An empty address ends as InternalError before any request is made.
    EXPECT_EQ(RunDatabaseUpdate(m_parent, Parameters("")), UpdateOutcome::InternalError);
}

// Each refusal through the window's dialog: the failure with its reason, and
// dirdata.xml byte for byte as it was, with nothing left beside it.
TEST_F(UpdateDialogTest, EachRefusalLeavesTheDatabaseAsItWas) {
    const std::string database = test::MakeDatabase(3000); // about 1 MB
    const test::MinisignKey otherKey;
    // Signed with the trusted comment for the served file name, as ServeSignature does.
    const std::string good = test::SharedTestKey().Sign(database, test::TrustedComment("good.xml"));
    // Each path gets a signature with a different defect; /unsigned.xml gets no .minisig route at
    // all.
    const std::map<std::string, std::string> signatures = {
        {"/garbage.xml", "not a signature\n"},
        {"/other-key.xml", otherKey.Sign(database)},
        {"/tampered.xml", test::SharedTestKey().Sign(database + "\n", test::TrustedComment("tampered.xml"))},
        {"/good.xml", good},
    };
    for (const auto& [path, signature] : signatures) {
        m_server.Server().Get(path, [&database](const httplib::Request&, httplib::Response& response) {
            response.set_content(database, "application/xml");
        });
        m_server.Server().Get(path + ".minisig",
                              [signature = signature](const httplib::Request&, httplib::Response& response) {
                                  response.set_content(signature, "text/plain");
                              });
    }
    m_server.Server().Get("/unsigned.xml", [&database](const httplib::Request&, httplib::Response& response) {
        response.set_content(database, "application/xml");
    });
    m_server.Start();

    struct Refusal {
        const char* name;
        std::string path;
        std::function<void(UpdateParameters&)> change;
        UpdateFailure failure;
        std::string secondLine; // of the message; its start
    };
    const auto same = [](UpdateParameters&) {};
    // The first four cases break the signature; the last two use a good signature but clear the
    // key or lower the size limit.
    const Refusal refusals[] = {
        {"no signature", "/unsigned.xml", same, UpdateFailure::Signature, "The update has no signature ("},
        {"malformed signature", "/garbage.xml", same, UpdateFailure::Signature,
         "The signature file is not a minisign signature"},
        {"signature by another key", "/other-key.xml", same, UpdateFailure::Signature,
         "The signature was made with another key"},
        {"bad signature", "/tampered.xml", same, UpdateFailure::Signature,
         "The signature does not match the database."},
        {"no update key", "/good.xml", [](UpdateParameters& p) { p.publicKey.clear(); }, UpdateFailure::Signature,
         "No update key is set (VANTOREL_UPDATE_PUBLIC_KEY)."},
        {"size limit set low", "/good.xml", [](UpdateParameters& p) { p.sizeLimit = 64 * 1024; },
         UpdateFailure::TooLarge, ""},
    };
    for (const Refusal& refusal : refusals) {
        UpdateParameters parameters = Parameters(m_server.Url(refusal.path));
        refusal.change(parameters);
        const UpdateOutcome outcome = RunDatabaseUpdate(m_parent, parameters);
        EXPECT_EQ(outcome, UpdateOutcome::NotRetrieved) << refusal.name;
        // Compared by name, so a mismatch prints readable failure names along with the worker's
        // detail.
        EXPECT_STREQ(UpdateFailureName(outcome.failure), UpdateFailureName(refusal.failure))
            << refusal.name << ": " << outcome.detail;
        // For "bad signature" the expected text is "The update could not be retrieved\nThe
        // signature does not match the database." It is compared with the message's prefix of that
        // length. An empty secondLine makes the whole message equal to the first line.
        const std::string expected =
            "The update could not be retrieved" + (refusal.secondLine.empty() ? "" : "\n" + refusal.secondLine);
        const std::string text = UpdateOutcomeMessage(outcome).text;
        EXPECT_EQ(refusal.secondLine.empty() ? text : text.substr(0, expected.size()), expected) << refusal.name;
        // Every refusal must leave the old bytes and no other file in the folder.
        ExpectDatabaseUntouched(refusal.name);
    }
    // The same database, signed with the key, goes in.
    EXPECT_EQ(RunDatabaseUpdate(m_parent, Parameters(m_server.Url("/good.xml"))), UpdateOutcome::Installed);
    EXPECT_TRUE(test::ReadFileBytes(DatabasePath()) == database); // not printed: too long
}

} // namespace
} // namespace vantorel
