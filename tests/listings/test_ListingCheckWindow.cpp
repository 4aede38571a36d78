// "Check Listings…" end to end: a real submission through the window to the
// demo site, whose listing pages then show the site; the options dialog,
// the progress dialog, the results window and its export, the History
// window's live row, and the command line's same answer.

#include "E2eFixture.h"

#include "checks/PageCheckDialog.h"
#include "history/HistoryWindow.h"
#include "listings/ListingOptionsDialog.h"
#include "listings/ListingResultsWindow.h"
#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/ProgramRun.h"

#include <gtkmm/messagedialog.h>

#include <functional>
#include <optional>
#include <sstream>

namespace vantorel::test {
namespace {

using demo::kPlainDirectory;

// The options dialog's choice of only the due directories, and their span in
// days, found as the user finds them: by the box's label and the field's name.
void ChooseOnlyDue(Gtk::Dialog& options, std::optional<int> days) {
    auto* onlyDue = dynamic_cast<Gtk::CheckButton*>(
        FindWidgetByName(options, "Only directories sent at least this many _days ago and not checked since:"));
    ASSERT_NE(onlyDue, nullptr);
    onlyDue->set_active(days.has_value());
    if (days) {
        auto* span = dynamic_cast<Gtk::SpinButton*>(FindWidgetByName(options, "Days"));
        ASSERT_NE(span, nullptr);
        span->set_value(*days);
    }
}

// Whether a dialog a responder was handed is still there: the progress dialog
// may have ended, and been destroyed, before its handler runs.
bool StillShown(Gtk::Dialog& dialog) {
    Gtk::Window* window = &dialog;
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (shown == window) {
            return true;
        }
    }
    return false;
}

class ListingCheckWindowTest : public E2eTest {
protected:
    // Opens "Check Listings…" from its shortcut; answers the options dialog
    // with the span given (nothing: check every sent directory).
    void CheckListings(std::optional<int> days) {
        DialogResponder responder([days](Gtk::Dialog& dialog) {
            if (!StillShown(dialog)) {
                return;
            }
            auto* options = dynamic_cast<ListingOptionsDialog*>(&dialog);
            if (options == nullptr) {
                return; // the progress dialog ends by itself
            }
            ChooseOnlyDue(*options, days);
            options->response(Gtk::RESPONSE_OK);
        });
        SendKey(*m_dialog, GDK_KEY_L, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        ASSERT_TRUE(PumpUntil([&] { return responder.HandledCount() >= 1; }));
        ASSERT_TRUE(WaitUntilIdle());
    }

    std::string ListingAddress() const { return m_site.Url("/listings/search?site=acme.example"); }

    // The database holds these directories, by name and listing address; acme
    // is current and has been sent to each.
    void WriteSentDirectories(const std::vector<std::pair<std::string, std::string>>& listings) {
        std::string xml = "<r>";
        CProfile acme = AcmeProfile();
        for (const auto& [name, listing] : listings) {
            xml += "<directory name=\"" + name + "\" submiturl=\"" + m_site.Url("/plain/general/submit.html") +
                   "\" onsubmit=\"ok\" listingurl=\"" + listing + "\"/>";
            acme.m_sentDirectories.insert(name);
        }
        WriteDatabase(xml + "</r>");
        CProfileList profiles;
        profiles.AddProfile(acme);
        std::ostringstream state;
        WriteStateStream(state, acme.m_strName, profiles);
        WriteFileBytes(m_data / "sv.dat", state.str());
    }

    // Runs the check from its shortcut for every sent directory; cancel acts
    // on the progress dialog and then clicks its Cancel button. Returns when
    // the progress dialog has gone.
    void CheckAndCancel(const std::function<void(PageCheckDialog&)>& beforeCancel) {
        bool cancelled = false;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            if (!StillShown(dialog)) {
                return;
            }
            if (auto* options = dynamic_cast<ListingOptionsDialog*>(&dialog)) {
                ChooseOnlyDue(*options, std::nullopt);
                options->response(Gtk::RESPONSE_OK);
            } else if (auto* progress = dynamic_cast<PageCheckDialog*>(&dialog)) {
                beforeCancel(*progress);
                progress->CancelButton().clicked();
                cancelled = true;
            }
        });
        SendKey(*m_dialog, GDK_KEY_L, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        ASSERT_TRUE(PumpUntil([&] { return cancelled; }));
        ASSERT_TRUE(PumpUntil([&] {
            for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
                if (dynamic_cast<PageCheckDialog*>(window) != nullptr && window->get_visible()) {
                    return false;
                }
            }
            return true;
        }));
        ASSERT_TRUE(WaitUntilIdle());
    }

    // The directories the history records as checked for acme.
    std::map<std::string, std::int64_t> RecordedChecks() {
        std::map<std::string, std::int64_t> checked;
        std::string error;
        HistoryStore store;
        std::filesystem::path aside;
        EXPECT_TRUE(store.Open(m_data / "history.sqlite", error, aside)) << error;
        EXPECT_TRUE(store.ReadListingChecks("acme", checked, error)) << error;
        return checked;
    }
};

TEST_F(ListingCheckWindowTest, ADemoSubmissionIsFoundLiveWithAFollowedLinkAndTheHistoryShowsIt) {
    StartWindow();
    ChooseDirectory(kPlainDirectory);
    const int checks = FinishedCheckCount();
    SubmitAndWaitForAnswer("/answer/ok");
    m_clock.Advance(3001);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == checks + 1; }));
    ASSERT_TRUE(StateFileSays("acme", kPlainDirectory));

    // Sent just now: with the default span of 7 days nothing is due.
    {
        const std::size_t before = m_messages.Messages().size();
        DialogResponder responder([](Gtk::Dialog& dialog) {
            if (!StillShown(dialog)) {
                return;
            }
            if (dynamic_cast<ListingOptionsDialog*>(&dialog) != nullptr) {
                EXPECT_EQ(dynamic_cast<ListingOptionsDialog&>(dialog).DueDays(), 7);
            }
            dialog.response(Gtk::RESPONSE_OK);
        });
        SendKey(*m_dialog, GDK_KEY_L, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        // The options, then "No directory is due" through the window's messages.
        const bool answered = PumpUntil([&] { return m_messages.Messages().size() > before; });
        std::string shown;
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            shown += std::string(window->get_title()) + (window->get_visible() ? "+" : "-") + "; ";
        }
        ASSERT_TRUE(answered) << responder.HandledCount() << " " << shown;
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(responder.HandledCount(), 1) << "the options dialog only";
        EXPECT_EQ(m_messages.Messages().back().text.rfind("No directory is due\n\n", 0), 0u)
            << m_messages.Messages().back().text;
        EXPECT_EQ(m_dialog->Parts().listings.Results(), nullptr);
    }

    CheckListings(0);
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().listings.Results() && m_dialog->Parts().listings.Results()->get_visible(); }));
    ListingResultsWindow& results = *m_dialog->Parts().listings.Results();
    ASSERT_EQ(results.ShownRows().size(), 1u);
    const std::vector<std::string> row = results.ShownRows()[0];
    EXPECT_EQ(row[0], "live");
    EXPECT_EQ(row[1], kPlainDirectory);
    EXPECT_EQ(row[2], "follow");
    EXPECT_EQ(row[3], "");
    EXPECT_EQ(row[4], ListingAddress());
    EXPECT_EQ(results.Counts().get_text(), "1 live, 0 not found, 0 could not check");
    ASSERT_TRUE(PickLabelled(results, "_Show:", "not found"));
    EXPECT_TRUE(results.ShownRows().empty());
    ASSERT_TRUE(PickLabelled(results, "_Show:", "All directories"));
    EXPECT_EQ(results.ShownRows().size(), 1u);

    const std::filesystem::path exported = m_data / "listings.csv";
    std::string error;
    ASSERT_TRUE(results.ExportCsv(exported.string(), error)) << error;
    EXPECT_NE(ReadFileBytes(exported).find("live,Demo Plain Directory," + ListingAddress() +
                                           ",http://acme.example/tools?a=1&b=2,follow,,"),
              std::string::npos)
        << ReadFileBytes(exported);

    // The History window: sent, then live, with how long it took.
    SendKey(*m_dialog, GDK_KEY_H, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().historyWindow.Window() && m_dialog->Parts().historyWindow.Window()->get_visible(); }));
    HistoryWindow& history = *m_dialog->Parts().historyWindow.Window();
    ASSERT_TRUE(PickLabelled(history, "_Outcome:", "live"));
    ASSERT_EQ(history.ShownRows().size(), 1u);
    const HistoryRow live = history.ShownRows()[0];
    EXPECT_EQ(live.directory, kPlainDirectory);
    EXPECT_EQ(live.address, ListingAddress());
    EXPECT_EQ(live.details, "the same day as sent");

    // The command line gives the same answer for the same data folder, and
    // records no second live row.
    // In a sanitizer build the commands report no leaks at exit: their exit
    // status and output are what is tested.
    const test::ProgramSetup noLeakCheck{{"ASAN_OPTIONS=detect_leaks=0"}};
    const test::ProgramRun listings =
        test::RunVantorel(m_data.Path(), {"--check-listings", "--profile", "acme", "--format", "json"}, noLeakCheck);
    EXPECT_EQ(listings.status, 0) << listings.out << listings.err;
    EXPECT_NE(listings.out.find("{\"directory\": \"Demo Plain Directory\", \"status\": \"live\", "
                                      "\"listingAddress\": \"" +
                                      ListingAddress() +
                                      "\", \"links\": [{\"address\": \"http://acme.example/tools?a=1&b=2\", "
                                      "\"rel\": \"follow\", \"redirect\": false}]"),
              std::string::npos)
        << listings.out;
    std::vector<AttemptRecord> records;
    ASSERT_TRUE(m_dialog->Parts().history.Store().ReadAll(records, error)) << error;
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const AttemptRecord& record) { return record.outcome == AttemptOutcome::Live; }),
              1);

    // The client's report of the demo run, from the command line, while the
    // window holds the history: the directory is live with a followed link.
    const std::filesystem::path report = m_data / "report.html";
    const test::ProgramRun run =
        test::RunVantorel(m_data.Path(), {"--report", "--profile", "acme", "--output", report.string()}, noLeakCheck);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadFileBytes(report);
    EXPECT_NE(html.find("<td>Demo Plain Directory</td><td>live, follow</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"" + ListingAddress() + "\""), std::string::npos) << html;
    EXPECT_NE(html.find("<li><b>1</b>live<br><small>1 follow, 0 nofollow</small></li>"), std::string::npos) << html;
}

TEST_F(ListingCheckWindowTest, CancelStopsTheCheckAndLeavesTheDirectoryDue) {
    // A listing page whose end never comes until the site lets it.
    m_site.HoldStreamedAnswers();
    WriteSentDirectories({{"Held", m_site.Url("/slow/answer?delay=1000&amp;stream=1")}});
    StartWindow();
    CheckAndCancel([&](PageCheckDialog& progress) {
        // Cancelled while the listing page is on its way.
        EXPECT_TRUE(PumpUntil([&] { return m_site.RequestCount("/slow/answer") >= 1; }));
        EXPECT_TRUE(progress.IsWorking());
    });
    EXPECT_EQ(m_dialog->Parts().listings.Results(), nullptr);
    EXPECT_TRUE(RecordedChecks().empty());
    m_site.ReleaseHeldAnswers();
}

// Cancelled half-way: of three directories the server holds one back; the
// user cancels once the other two are checked, and those two are kept in the
// history as checked, while the held one stays due.
TEST_F(ListingCheckWindowTest, CancelHalfWayKeepsAndRecordsWhatFinished) {
    m_site.HoldStreamedAnswers();
    WriteSentDirectories({{"Quick A", m_site.Url("/")},
                          {"Held", m_site.Url("/slow/answer?delay=1000&amp;stream=1")},
                          {"Quick B", m_site.Url("/")}});
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    std::size_t doneAtCancel = 0;
    CheckAndCancel([&](PageCheckDialog& progress) {
        EXPECT_TRUE(PumpUntil([&] { return progress.DoneCount() >= 2; }));
        EXPECT_GE(m_site.RequestCount("/slow/answer"), 1u);
        EXPECT_TRUE(progress.IsWorking());
        doneAtCancel = progress.DoneCount();
    });
    EXPECT_EQ(doneAtCancel, 2u);
    EXPECT_EQ(m_dialog->Parts().listings.Results(), nullptr);
    const std::map<std::string, std::int64_t> checked = RecordedChecks();
    EXPECT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked.count("Quick A"), 1u);
    EXPECT_EQ(checked.count("Quick B"), 1u);
    EXPECT_EQ(checked.count("Held"), 0u);
    EXPECT_TRUE(m_messages.Messages().empty());
    m_site.ReleaseHeldAnswers();
}

} // namespace
} // namespace vantorel::test
