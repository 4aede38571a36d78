// Paths a user takes through the real window that no other test walks: the
// database update from the Settings menu with a submission check still
// waiting, two directories of one name, a link to a new window, a page whose
// source cannot be read, a real message box, a profile edit given up, and the
// stop signal arriving while a dialog is open.

#include "E2eFixture.h"
#include "support/MenuBarActions.h"

#include "app/CMainApp.h"
#include "widgets/GtkUserMessages.h"
#include "profiles/CProfileData.h"
#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"
#include "support/TestHttpServer.h"
#include "update/CUpdateDialog.h"
#include "update/UpdateTestSupport.h"

#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <unistd.h>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;
using demo::kPlainDirectory;
using demo::kSuccessText;
using demo::kTextareaDirectory;

const std::string kGeneralPage = "/plain/general/submit.html";

// How the session's checks ended, readable or not.
struct CheckRecorder : SessionObserver {
    void OnAnswerChecked(const std::string&, const std::string& directory, bool readable, bool found,
                         const std::string&) override {
        checks.push_back({directory, readable, found});
    }
    struct Check {
        std::string directory;
        bool readable;
        bool found;
    };
    std::vector<Check> checks;
};

class UserPathTest : public E2eTest {
protected:
    void TearDown() override {
        if (m_dialog) {
            m_dialog->Parts().session.RemoveObserver(m_checks);
        }
        E2eTest::TearDown();
        ::unsetenv("VANTOREL_UPDATE_URL");
    }

    // A directory of the old database: the site's general plain page, its url and title filled.
    std::string OldDirectory(const std::string& name, const std::string& path, const std::string& onsubmit) const {
        return "<directory name='" + name + "' submiturl='" + m_site.Url(path) + "' onsubmit='" + onsubmit +
               "'><item name='url' type='edit' value='#url#'/><item name='title' type='edit' value='#title#'/>"
               "</directory>";
    }

    // The stored profiles, acme current and sent to these directories.
    void WriteProfiles(const std::set<std::string>& acmeSent) {
        CProfile acme = AcmeProfile();
        for (const std::string& directory : acmeSent) {
            acme.m_sentDirectories.insert(directory);
        }
        CProfileList profiles;
        profiles.AddProfile(acme);
        profiles.AddProfile(BravoProfile());
        std::ostringstream out;
        WriteStateStream(out, acme.m_strName, profiles);
        WriteFileBytes(m_data / "sv.dat", out.str());
    }

    void StartAndFollowChecks() {
        StartWindow();
        m_dialog->Parts().session.AddObserver(m_checks);
    }

    Gtk::MenuBar& MenuBar() {
        Gtk::MenuBar* bar = FindMenuBar(*m_dialog);
        EXPECT_NE(bar, nullptr);
        return *bar;
    }

    // Settings > Update Directory Database, against the demo site's database.
    void UpdateFromTheMenu() {
        ::setenv("VANTOREL_UPDATE_URL", m_site.Url("/dirdata.xml").c_str(), 1);
        ASSERT_TRUE(ChooseMenuItem(MenuBar(), "_Settings", "Update Directory Database"));
    }

    // The demo database's entries with acme's marks.
    std::vector<std::string> DemoEntries(const std::set<std::string>& sent) const {
        std::vector<std::string> entries;
        for (const demo::DemoDirectory& directory : demo::DemoDirectories()) {
            entries.push_back(directory.name + (sent.count(directory.name) != 0 ? " [sent]" : " [not sent]"));
        }
        return entries;
    }

    // Moves the clock past the check's delay and waits for the check.
    void RunTheCheck() {
        const std::size_t before = m_checks.checks.size();
        m_clock.Advance(10000);
        ASSERT_TRUE(PumpUntil([&] { return m_checks.checks.size() > before; }, 60s)) << "no check ran";
    }

    CheckRecorder m_checks;
};

TEST_F(UserPathTest, DatabaseUpdateFromTheMenuRebuildsTheListWithItsMarksOnABlankPage) {
    WriteDatabase("<r>" + OldDirectory(kPlainDirectory, kGeneralPage, kSuccessText) +
                  OldDirectory("Gone Directory", kGeneralPage, kSuccessText) + "</r>");
    WriteProfiles({kTextareaDirectory, "Gone Directory"});
    StartAndFollowChecks();
    EXPECT_EQ(m_dialog->Parts().list.Texts(),
              (std::vector<std::string>{std::string(kPlainDirectory) + " [not sent]", "Gone Directory [sent]"}));
    ChooseDirectory(kPlainDirectory);
    const std::string stateBefore = StateFileBytes();

    UpdateFromTheMenu();
    EXPECT_EQ(m_messages.Messages(), (std::vector<ShownMessage>{{"Update successful", "Update", MessageIcon::None}}));
    EXPECT_TRUE(ReadFileBytes(m_data / "dirdata.xml") == m_site.DirdataXml()) << "the new database is in place";
    // The new list, marked for the current profile; nothing selected; the page blank.
    EXPECT_EQ(m_dialog->Parts().list.Texts(), DemoEntries({kTextareaDirectory}));
    EXPECT_EQ(m_dialog->Parts().list.Selected(), -1);
    EXPECT_TRUE(WaitForAddress("about:blank"));
    EXPECT_EQ(m_dialog->Parts().statusLine.get_text(),
              "acme: 1 of " + std::to_string(demo::DemoDirectories().size()) + " directories sent");
    // The removed directory stays in the profile's marks: the state file is as it was.
    EXPECT_EQ(StateFileBytes(), stateBefore);
    // A directory of the new list opens and fills as before.
    ChooseDirectory(kTextareaDirectory);
    EXPECT_TRUE(LastFillResult().hooked);
}

// The demo site's database checked against another key than the site's: the
// failure message with its reason on a second line, and the database, the
// list and the marks as they were.
TEST_F(UserPathTest, AnUpdateSignedWithAnotherKeyIsRefusedWithItsReason) {
    WriteDatabase("<r>" + OldDirectory(kPlainDirectory, kGeneralPage, kSuccessText) + "</r>");
    WriteProfiles({kPlainDirectory});
    StartAndFollowChecks();
    const std::string databaseBefore = ReadFileBytes(m_data / "dirdata.xml");
    const std::vector<std::string> entriesBefore = m_dialog->Parts().list.Texts();
    const test::MinisignKey otherKey;
    ::setenv("VANTOREL_UPDATE_PUBLIC_KEY", otherKey.PublicKeyLine().c_str(), 1);
    UpdateFromTheMenu();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    const ShownMessage& message = m_messages.Messages()[0];
    EXPECT_EQ(message.caption, "Error");
    EXPECT_EQ(message.icon, MessageIcon::Warning);
    const std::string expected = "The update could not be retrieved\nThe signature was made with another key";
    EXPECT_EQ(message.text.substr(0, expected.size()), expected) << message.text;
    EXPECT_EQ(ReadFileBytes(m_data / "dirdata.xml"), databaseBefore);
    EXPECT_EQ(m_dialog->Parts().list.Texts(), entriesBefore);
    EXPECT_EQ(m_site.RequestCount("/dirdata.xml"), 0u) << "the document is not fetched once the key does not match";
    EXPECT_EQ(m_site.RequestCount("/dirdata.xml.minisig"), 1u);
}

// The update's wait dialog cancelled with Escape while the server never
// answers: no message, a line in the status line, and the database, the list
// and the marks as they were.
TEST_F(UserPathTest, CancelledUpdateChangesNothingAndSaysSoInTheStatusLine) {
    WriteProfiles({kTextareaDirectory});
    StartAndFollowChecks();
    const std::string databaseBefore = ReadFileBytes(m_data / "dirdata.xml");
    const std::vector<std::string> entriesBefore = m_dialog->Parts().list.Texts();
    const std::string stateBefore = StateFileBytes();
    test::SilentListener silent;
    ::setenv("VANTOREL_UPDATE_URL", silent.Url("/dirdata.xml").c_str(), 1);
    bool cancelled = false;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        auto* update = dynamic_cast<CUpdateDialog*>(&dialog);
        ASSERT_NE(update, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return update->IsWorking(); }));
        SendKey(dialog, GDK_KEY_Escape);
        cancelled = true;
    });
    ASSERT_TRUE(ChooseMenuItem(MenuBar(), "_Settings", "Update Directory Database"));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(responder.HandledCount(), 1);
    EXPECT_EQ(m_messages.Messages(), std::vector<ShownMessage>{});
    EXPECT_EQ(m_dialog->Parts().statusLine.get_text(), "Update cancelled: the directory database is unchanged");
    EXPECT_EQ(ReadFileBytes(m_data / "dirdata.xml"), databaseBefore);
    for (const auto& entry : std::filesystem::directory_iterator(m_data.Path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".dirdata.xml.", 0), 0u) << "left behind: " << entry.path();
    }
    EXPECT_EQ(m_dialog->Parts().list.Texts(), entriesBefore);
    EXPECT_EQ(StateFileBytes(), stateBefore);
}

// The user sent the form of a directory, and the update removed that
// directory before its check came: the check's time comes on the blank page,
// which is no answer; nothing is read, said or marked, and the list stays the
// new one.
TEST_F(UserPathTest, ACheckStillWaitingForADirectoryTheUpdateRemovedMarksNothing) {
    WriteDatabase("<r>" + OldDirectory("Gone Directory", kGeneralPage, kSuccessText) + "</r>");
    StartAndFollowChecks();
    ChooseDirectory("Gone Directory");
    SubmitAndWaitForAnswer();
    ASSERT_TRUE(Session().Submitted());

    UpdateFromTheMenu();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Update successful");
    ASSERT_TRUE(WaitForAddress("about:blank"));
    EXPECT_TRUE(Session().Submitted()) << "the update leaves the waiting check as it is";
    LetTimerRun();
    EXPECT_TRUE(Session().Submitted()) << "the check waits for its time";

    m_clock.Advance(10000);
    ASSERT_TRUE(PumpUntil([&] { return !Session().Submitted(); })) << "the check's time did not come";
    LetTimerRun();
    EXPECT_TRUE(m_checks.checks.empty()) << "the blank page was read as an answer";
    EXPECT_EQ(m_harness.recorded.marks, 0);
    EXPECT_FALSE(StateFileSays("acme", "Gone Directory"));
    EXPECT_EQ(StateFileBytes(), InitialStateFile());
    EXPECT_EQ(m_dialog->Parts().list.Texts(), DemoEntries({}));
    EXPECT_EQ(m_messages.Messages().size(), 1u) << m_messages.Messages().back().text;
}

// Two directories of one name: the name is the directory everywhere. The
// second entry opens the first one's page, filled with the items of both, and
// the answer is checked for the first one's success text; the mark goes to the
// name and the list rewrites its first entry.
TEST_F(UserPathTest, SubmittingToTheSecondOfTwoDirectoriesOfOneName) {
    WriteDatabase("<r>" + OldDirectory("Twin", kGeneralPage, kSuccessText) +
                  OldDirectory("Other", "/textarea/submit.html", kSuccessText) +
                  "<directory name='Twin' submiturl='" + m_site.Url("/twoforms/submit.html") +
                  "' onsubmit='never said'><item name='description' type='edit' value='#desc#'/></directory></r>");
    StartAndFollowChecks();
    const int fills = FinishedFillCount();
    m_harness.UserSelectsEntry(2);
    EXPECT_EQ(Session().CurrentDirectory(), "Twin");
    ASSERT_TRUE(WaitForFills(fills + 1));
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_site.Url(kGeneralPage));
    EXPECT_EQ(LastFillResult().filled, 3) << "url and title from the first, description from the second";
    EXPECT_EQ(PageValue("description"), AcmeProfile().m_strDescription);

    SubmitAndWaitForAnswer();
    RunTheCheck();
    ASSERT_EQ(m_checks.checks.size(), 1u);
    EXPECT_TRUE(m_checks.checks[0].found);
    EXPECT_TRUE(StateFileSays("acme", "Twin"));
    EXPECT_EQ(m_dialog->Parts().list.Texts(),
              (std::vector<std::string>{"Twin [sent]", "Other [not sent]", "Twin [not sent]"}));
    EXPECT_EQ(m_dialog->Parts().list.Selected(), 0);
    // Built again, the list marks both entries of the name.
    UserSelectsProfile("bravo");
    UserSelectsProfile("acme");
    EXPECT_EQ(m_dialog->Parts().list.Texts(),
              (std::vector<std::string>{"Twin [sent]", "Other [not sent]", "Twin [sent]"}));
}

// A link with a target of its own and a script's window.open: the page comes
// into the window's own browser, and no other window opens.
TEST_F(UserPathTest, APageThatOpensALinkInANewWindowShowsItInTheWindowsBrowser) {
    TestHttpServer server;
    server.Server().Get("/links", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body><a id='link' target='_blank' href='" + m_site.Url("/textarea/submit.html") +
                                 "'>new window</a><button id='open' onclick=\"window.open('" +
                                 m_site.Url("/select/submit.html") + "', 'other', 'width=300')\">open</button>"
                                 "</body></html>",
                             "text/html");
    });
    server.Start();
    StartWindow();
    const auto shownWindows = [] {
        int shown = 0;
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            shown += window->get_visible() && window->get_window_type() == Gtk::WINDOW_TOPLEVEL ? 1 : 0;
        }
        return shown;
    };
    const int windowsBefore = shownWindows();
    for (const auto& [button, target] : {std::pair<std::string, std::string>{"link", "/textarea/submit.html"},
                                         std::pair<std::string, std::string>{"open", "/select/submit.html"}}) {
        SCOPED_TRACE(button);
        m_dialog->Parts().page.Browser().Navigate(server.Url("/links"));
        ASSERT_TRUE(WaitForAddress(server.Url("/links")));
        ClickInPage(button);
        EXPECT_TRUE(WaitForPage(target));
        EXPECT_EQ(shownWindows(), windowsBefore);
    }
    server.Stop();
    // The window goes on: a directory opens and fills.
    ChooseDirectory(kPlainDirectory);
    EXPECT_TRUE(LastFillResult().hooked);
    EXPECT_TRUE(m_messages.Messages().empty());
}

// The page's process goes away between the submission and the check: the
// check cannot read the answer, says so, and marks nothing; the next
// directory loads in a new process.
TEST_F(UserPathTest, AnAnswerWhoseSourceCannotBeReadIsToldAndMarksNothing) {
    StartAndFollowChecks();
    ChooseDirectory(kPlainDirectory);
    SubmitAndWaitForAnswer();
    webkit_web_view_terminate_web_process(m_dialog->Parts().page.Browser().GetWebView());

    RunTheCheck();
    ASSERT_EQ(m_checks.checks.size(), 1u);
    EXPECT_FALSE(m_checks.checks[0].readable);
    EXPECT_FALSE(m_checks.checks[0].found);
    EXPECT_EQ(m_messages.Messages(),
              (std::vector<ShownMessage>{{"failed to get size", "vantorel", MessageIcon::None}}));
    EXPECT_EQ(EntryOf(kPlainDirectory), std::string(kPlainDirectory) + " [not sent]");
    EXPECT_EQ(StateFileBytes(), InitialStateFile());

    ChooseDirectory(kTextareaDirectory);
    EXPECT_TRUE(LastFillResult().hooked);
}

// The fill button pressed while the page loads, with the program's real
// message boxes: a modal box titled with the program's name, over the window;
// the window's timer goes on under it, so the page is filled while it waits.
TEST_F(UserPathTest, ARealMessageBoxFromTheFillButtonLetsTheTimerFillThePage) {
    GtkUserMessages boxes;
    m_ticks.Follow(m_clock);
    ASSERT_TRUE(m_harness.Start(boxes, m_ticks, m_site.Url("/")));
    boxes.SetParent(m_dialog.get());
    ShownMessage shown;
    Gtk::Window* parent = nullptr;
    int fillsWhileOpen = 0;
    bool ticked = false;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        auto* box = dynamic_cast<Gtk::MessageDialog*>(&dialog);
        ASSERT_NE(box, nullptr);
        shown = {box->property_text().get_value(), box->get_title(),
                 box->property_message_type().get_value() == Gtk::MESSAGE_OTHER ? MessageIcon::None
                                                                                 : MessageIcon::Error};
        parent = box->get_transient_for();
        ticked = WaitForTicks(m_ticks, 5);
        PumpUntil([&] { return m_harness.recorded.fills > 0; });
        fillsWhileOpen = m_harness.recorded.fills;
        dialog.response(Gtk::RESPONSE_OK);
    });
    m_harness.UserSelectsEntry(IndexOf(kPlainDirectory));
    ASSERT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_LOADING);
    dynamic_cast<Gtk::Button&>(*FindWidgetByName(*m_dialog, "Fill current page")).clicked();

    EXPECT_EQ(responder.HandledCount(), 1);
    EXPECT_EQ(shown, (ShownMessage{"Please allow the page to load completly", "vantorel", MessageIcon::None}));
    EXPECT_EQ(parent, m_dialog.get());
    EXPECT_TRUE(ticked) << "the timer stopped under the box";
    EXPECT_EQ(fillsWhileOpen, 1) << "the automatic fill came while the box was open";
    EXPECT_TRUE(LastFillResult().hooked);
    LetTimerRun();
    EXPECT_EQ(responder.HandledCount(), 1);
}

// A list entry is the directory's name and its mark; choosing it opens the
// directory of exactly that name, sent or not.
TEST_F(UserPathTest, AListEntryIsTheNameAndItsMarkAndOpensThatDirectory) {
    WriteProfiles({kPlainDirectory});
    StartWindow();
    const std::vector<std::string> entries = m_dialog->Parts().list.Texts();
    EXPECT_EQ(entries, DemoEntries({kPlainDirectory}));
    for (const auto& [directory, page] : {std::pair<std::string, std::string>{kPlainDirectory,
                                                                              "/plain/computers-software/submit.html"},
                                          std::pair<std::string, std::string>{demo::kCafeDirectory, ""}}) {
        SCOPED_TRACE(directory);
        ChooseDirectory(directory);
        EXPECT_EQ(Session().CurrentDirectory(), directory);
        if (!page.empty()) {
            EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_site.Url(page));
        }
    }
    EXPECT_EQ(m_dialog->Parts().list.Texts(), entries) << "choosing changes no entry";
}

// A profile edited in the Profile Data dialog and given up with Cancel stays
// as it was, in the window and on disk; the same edit confirmed takes effect.
TEST_F(UserPathTest, AProfileEditGivenUpLeavesTheStoredProfileAsItWas) {
    StartWindow();
    for (const int ending : {Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_OK}) {
        SCOPED_TRACE(ending == Gtk::RESPONSE_OK ? "OK" : "Cancel");
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            if (dynamic_cast<CProfileData*>(&dialog) != nullptr) {
                TypeInto(dialog, {{"URL", "http://changed.example/"}});
                dialog.response(ending);
                return;
            }
            ASSERT_TRUE(SelectListEntry(dialog, "acme"));
            ClickButton(dialog, "_Edit");
            dialog.response(Gtk::RESPONSE_DELETE_EVENT);
        });
        ASSERT_TRUE(ChooseMenuItem(MenuBar(), "_Settings", "Manage Profiles"));
        EXPECT_EQ(responder.HandledCount(), 2);
        std::string current;
        CProfileList stored;
        ASSERT_TRUE(ReadStateFile(m_data / "sv.dat", current, stored));
        CProfile acme;
        ASSERT_TRUE(stored.FindProfile("acme", acme));
        if (ending == Gtk::RESPONSE_CANCEL) {
            EXPECT_TRUE(Session().CurrentProfile() == AcmeProfile());
            EXPECT_TRUE(acme == AcmeProfile());
        } else {
            EXPECT_EQ(Session().CurrentProfile().m_strUrl, "http://changed.example/");
            EXPECT_EQ(acme.m_strUrl, "http://changed.example/");
        }
    }
}

// SIGTERM (a logout, a shutdown) while the Profile Manager is open: the dialog
// closes as its close button would, then the window, which keeps the state as
// on any close, and the program's main loop ends.
TEST_F(UserPathTest, SigtermWhileADialogIsOpenClosesItAndTheWindowAndKeepsTheState) {
    ::setenv("VANTOREL_START_PAGE", m_site.Url("/").c_str(), 1);
    Glib::RefPtr<CMainApp> app = CMainApp::create(m_data.Path());
    std::string dialogTitle;
    bool timedOut = false;
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        dialogTitle = dialog.get_title();
        // The program holds the profiles: a state file found after the signal is its own.
        std::filesystem::remove(m_data / "sv.dat");
        ::kill(::getpid(), SIGTERM);
        // The dialog is left open: the signal has to close it.
    });
    app->signal_activate().connect(
        [&] {
            Glib::signal_idle().connect_once([&] {
                auto windows = app->get_windows();
                ASSERT_EQ(windows.size(), 1u);
                Gtk::MenuBar* bar = FindMenuBar(*windows.front());
                ASSERT_NE(bar, nullptr);
                EXPECT_TRUE(ChooseMenuItem(*bar, "_Settings", "Manage Profiles"));
            });
        },
        true);
    sigc::connection guard = Glib::signal_timeout().connect_seconds(
        [&] {
            timedOut = true;
            app->quit();
            return false;
        },
        120);
    const int status = app->run();
    guard.disconnect();
    EXPECT_FALSE(timedOut) << "the program did not end on SIGTERM";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialogTitle, "Profile Manager");
    EXPECT_EQ(responder.HandledCount(), 1);
    EXPECT_TRUE(app->get_windows().empty());
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        EXPECT_FALSE(window->get_visible() && window->get_title() == "Profile Manager") << "the dialog stayed open";
    }
    EXPECT_EQ(StateFileBytes(), InitialStateFile()) << "the profiles are kept";
}

} // namespace
} // namespace vantorel::test
