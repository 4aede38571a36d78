// Directories > Import Directories… through the real main window: the file
// chooser, the progress dialog and its Cancel, the results window, and an
// imported directory that fills, against the demo site on 127.0.0.1 and the
// import's directory sites on loopback hosts of their own.

#include "E2eFixture.h"

#include "automation/DirectoryListEntry.h"
#include "automation/JsonString.h"
#include "browser/CBrowserCtrl.h"
#include "demo-site/ImportDemo.h"
#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/FormFamilies.h"
#include "directorydb/OwnDirectoryFile.h"
#include "history/HistoryStore.h"
#include "import/DirectoryList.h"
#include "import/ImportResultsWindow.h"
#include "learning/AddDirectoryDialog.h"
#include "learning/DirectoryItemsDialog.h"
#include "learning/ImportReviewBar.h"
#include "learning/SuccessTextDialog.h"
#include "support/GuiTestSupport.h"
#include "support/LearningDialogs.h"
#include "support/MenuBarActions.h"
#include "support/ProgramRun.h"
#include "support/TestHttpServer.h"
#include "widgets/WorkerDialog.h"

#include <gtkmm.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

const char* ExpectedOutcome(demo::ImportDemoKind kind) {
    switch (kind) {
    case demo::ImportDemoKind::Family:
    case demo::ImportDemoKind::Rules:
    case demo::ImportDemoKind::Unfamiliar:
        return "added";
    case demo::ImportDemoKind::NeedsReview:
        return "needs review";
    case demo::ImportDemoKind::NoForm:
        return "no form";
    case demo::ImportDemoKind::Dead:
        return "dead";
    case demo::ImportDemoKind::Listed:
        return "already known";
    }
    return "";
}

// Whether an import's outcome put the directory among the user's own.
bool Stored(const std::string& outcome) {
    return outcome == "added" || outcome == "needs review";
}

// The first text view inside widget, or nullptr.
Gtk::TextView* FindTextView(Gtk::Widget& widget) {
    if (auto* text = dynamic_cast<Gtk::TextView*>(&widget)) {
        return text;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::TextView* text = FindTextView(*child)) {
                return text;
            }
        }
    }
    return nullptr;
}

// The shown results window of the last import, or nullptr.
ImportResultsWindow* ShownResults() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* results = dynamic_cast<ImportResultsWindow*>(window);
        if (results != nullptr && results->get_visible()) {
            return results;
        }
    }
    return nullptr;
}

class ImportWindowTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        m_sites = std::make_unique<demo::ImportDemoSites>(m_site.Url("/twoforms/submit.html"));
        m_sites->Start();
        m_sites->WriteList(m_lists / "demo-directories.txt");
    }

    void TearDown() override {
        Release();
        E2eTest::TearDown();
        m_sites->Stop();
        m_held.Stop();
    }

    // Chooses the command through the menu bar and answers the file chooser
    // with this file; onProgress sees the progress dialog while it runs.
    // Returns the results window the import showed, or nullptr.
    ImportResultsWindow* ImportThroughTheMenu(const std::filesystem::path& list,
                                              const std::function<void(WorkerDialog&)>& onProgress = {}) {
        if (ImportResultsWindow* old = ShownResults()) {
            old->hide();
        }
        int choosers = 0;
        DialogResponder responder([&](Gtk::Dialog& shown) {
            if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(&shown)) {
                ++choosers;
                EXPECT_EQ(chooser->get_title(), "Import Directories");
                chooser->set_filename(list.string());
                EXPECT_TRUE(PumpUntil([&] { return chooser->get_filename() == list.string(); }));
                chooser->response(Gtk::RESPONSE_ACCEPT);
            } else if (auto* progress = dynamic_cast<WorkerDialog*>(&shown)) {
                if (onProgress) {
                    onProgress(*progress);
                }
            } else {
                ADD_FAILURE() << "unexpected dialog " << shown.get_title();
                shown.response(Gtk::RESPONSE_CANCEL);
            }
        });
        ChooseCommand(*m_dialog, "_Directories", "_Import Directories…");
        EXPECT_EQ(choosers, 1);
        PumpUntil([] { return ShownResults() != nullptr; }, 60s);
        return ShownResults();
    }

    // The results window's rows by address: outcome and directory.
    static std::map<std::string, std::pair<std::string, std::string>> Rows(ImportResultsWindow& window) {
        std::map<std::string, std::pair<std::string, std::string>> rows;
        for (const std::vector<std::string>& row : ShownCells(window.View())) {
            rows[row.at(2)] = {row.at(0), row.at(1)};
        }
        return rows;
    }

    std::size_t OwnDirectoryCount() {
        RecordingUserMessages messages;
        CDirectoryDatabase database(messages);
        database.LoadFile((m_data / "dirdata.xml").string());
        if (database.LoadOwnFile((m_data / "mydirdata.xml").string()) != CDirectoryDatabase::OwnFileState::Read) {
            return 0;
        }
        return database.OwnModel().Directories().size();
    }

    // A site whose page is held until the test lets it go: an import waits on it.
    std::string StartHeldSite() {
        m_held.Server().Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_arrived;
            m_signal.wait(lock, [&] { return m_released; });
            response.set_content("<html><body>Nothing to see.</body></html>", "text/html");
        });
        m_held.Start();
        return m_held.Url("/held");
    }
    bool HeldArrived() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrived > 0;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_signal.notify_all();
    }

    // Imports the demo list and puts its results window away.
    void ImportTheDemoList() {
        ImportResultsWindow* window = ImportThroughTheMenu(m_lists / "demo-directories.txt");
        ASSERT_NE(window, nullptr) << "no results window";
        window->hide();
    }

    // Submits the form shown, as the user's click on its button does, waits
    // until the answer page (whose heading is answerHeading) has loaded, and
    // lets the three seconds before its check pass.
    void SubmitShownForm(const std::string& answerHeading) {
        const int submissions = m_harness.recorded.submissions;
        RunPageScript("document.querySelector('form[method=post] [type=submit]').click(); ''");
        ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.submissions > submissions; }))
            << "the page reported no submission";
        ASSERT_TRUE(PumpUntil([&] {
            return m_dialog->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE &&
                   RunPageScript("document.querySelector('h1') ? document.querySelector('h1').textContent : ''") ==
                       answerHeading;
        })) << "no answer page";
        m_clock.Advance(3001);
    }
    // The same for the form the automatic fill filled: its check has finished.
    void SubmitFilledImport(const std::string& answerHeading) {
        const int checks = FinishedCheckCount();
        SubmitShownForm(answerHeading);
        ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() > checks; }, 30s)) << "the answer was not checked";
    }
    // The same for a learned form: its success text is confirmed and the learning is over.
    void SubmitLearnedForm(const std::string& answerHeading) {
        SubmitShownForm(answerHeading);
        ASSERT_TRUE(
            PumpUntil([&] { return Session().LearningFlow().CurrentStep() == DirectoryLearning::Step::Idle; }));
    }

    std::optional<OwnDirectory> OwnEntry(const std::string& name) {
        RecordingUserMessages quiet;
        CDirectoryDatabase database(quiet);
        database.LoadOwnFile((m_data / "mydirdata.xml").string());
        return ReadOwnDirectory(database.OwnModel(), name);
    }

    const demo::ImportDemoEntry& Entry(const std::string& name) const {
        return *std::find_if(m_sites->Entries().begin(), m_sites->Entries().end(),
                             [&](const demo::ImportDemoEntry& e) { return e.name == name; });
    }

    std::unique_ptr<demo::ImportDemoSites> m_sites;
    TempDir m_lists;
    TestHttpServer m_held;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    int m_arrived = 0;
    bool m_released = false;
};

TEST_F(ImportWindowTest, ImportsTheDemoListShowsEachOutcomeAndOpensAnImportedDirectoryThatFills) {
    StartWindow();
    ImportResultsWindow* window = ImportThroughTheMenu(m_lists / "demo-directories.txt");
    ASSERT_NE(window, nullptr) << "no results window";
    EXPECT_EQ(window->get_title(), "Directory Import");

    const auto rows = Rows(*window);
    ASSERT_EQ(rows.size(), m_sites->Entries().size());
    std::size_t added = 0;
    std::size_t stored = 0;
    for (const demo::ImportDemoEntry& entry : m_sites->Entries()) {
        ASSERT_EQ(rows.count(entry.address), 1u) << entry.address;
        const auto& [outcome, directory] = rows.at(entry.address);
        EXPECT_EQ(outcome, ExpectedOutcome(entry.kind)) << entry.address;
        added += outcome == "added" ? 1 : 0;
        if (Stored(outcome)) {
            ++stored;
            EXPECT_EQ(directory, entry.name);
            // The session read the list again: the new directory is in it.
            EXPECT_GE(IndexOf(entry.name), 0);
        }
        if (entry.kind == demo::ImportDemoKind::Listed) {
            EXPECT_EQ(directory, entry.name);
        }
    }
    EXPECT_EQ(OwnDirectoryCount(), stored);
    const std::string summary = window->Summary().get_text();
    EXPECT_EQ(summary.rfind(std::to_string(added) + " added, " + std::to_string(stored - added) +
                                " needs review, 1 already known, 1 no form, 1 dead",
                            0),
              0u)
        << summary;

    // The filter shows one outcome; the export writes every result.
    window->SetOutcomeFilter(ImportOutcome::Dead);
    ASSERT_EQ(ShownCells(window->View()).size(), 1u);
    EXPECT_EQ(ShownCells(window->View())[0][0], "dead");
    window->SetOutcomeFilter(std::nullopt);
    std::string error;
    ASSERT_TRUE(window->ExportCsv((m_lists / "results.csv").string(), error)) << error;
    const std::string csv = ReadFileBytes(m_lists / "results.csv");
    EXPECT_EQ(csv.rfind("Address,Line,Outcome,Directory", 0), 0u) << csv;
    EXPECT_NE(csv.find("Annuaire Bleu"), std::string::npos) << csv;

    // Sorted by outcome, the added rows come first; activating one opens its
    // directory, whose page fills from the profile.
    window->View().get_column(0)->clicked();
    const std::vector<std::vector<std::string>> sorted = ShownCells(window->View());
    ASSERT_FALSE(sorted.empty());
    EXPECT_EQ(sorted[0][0], "added");
    std::size_t annuaire = 0;
    while (annuaire < sorted.size() && sorted[annuaire][1] != "Annuaire Bleu") {
        ++annuaire;
    }
    ASSERT_LT(annuaire, sorted.size());
    const int fillsBefore = FinishedFillCount();
    window->View().row_activated(Gtk::TreePath(std::to_string(annuaire)), *window->View().get_column(0));
    EXPECT_EQ(Session().CurrentDirectory(), "Annuaire Bleu");
    ASSERT_TRUE(WaitForFills(fillsBefore + 1)) << "the imported directory's page was not filled";
    EXPECT_TRUE(LastFillResult().ok) << LastFillResult().error;
}

TEST_F(ImportWindowTest, CancelKeepsWhatFinishedAndImportingAgainAddsNothingTwice) {
    // The demo list and one more address whose page does not answer until let go.
    const std::string held = StartHeldSite();
    const std::filesystem::path list = m_lists / "with-held.txt";
    WriteFileBytes(list, m_sites->ListText() + "\n" + held + "\n");
    const std::size_t total = m_sites->Entries().size() + 1;
    StartWindow();

    ImportResultsWindow* window = ImportThroughTheMenu(list, [&](WorkerDialog& dialog) {
        // Every address but the held one is decided, and the held one is asked for.
        EXPECT_TRUE(PumpUntil([&] { return dialog.DoneCount() == total - 1 && HeldArrived(); }, 60s))
            << dialog.DoneCount();
        dialog.CancelButton().clicked();
    });
    ASSERT_NE(window, nullptr) << "a cancelled import shows what it decided";
    const auto rows = Rows(*window);
    ASSERT_EQ(rows.size(), total);
    EXPECT_EQ(rows.at(held).first, "cancelled");
    std::size_t added = 0;
    for (const demo::ImportDemoEntry& entry : m_sites->Entries()) {
        EXPECT_EQ(rows.at(entry.address).first, ExpectedOutcome(entry.kind)) << entry.address;
        added += Stored(rows.at(entry.address).first) ? 1 : 0;
    }
    ASSERT_GT(added, 0u);
    EXPECT_EQ(OwnDirectoryCount(), added) << "what was decided before the cancel is kept";
    const std::string written = ReadFileBytes(m_data / "mydirdata.xml");

    // Again, with the held page let go: what was added is already known, and
    // the file gains nothing.
    Release();
    window = ImportThroughTheMenu(list);
    ASSERT_NE(window, nullptr);
    const auto again = Rows(*window);
    for (const demo::ImportDemoEntry& entry : m_sites->Entries()) {
        if (Stored(rows.at(entry.address).first)) {
            EXPECT_EQ(again.at(entry.address).first, "already known") << entry.address;
            EXPECT_EQ(again.at(entry.address).second, entry.name);
        }
    }
    EXPECT_EQ(again.at(held).first, "no form");
    EXPECT_EQ(OwnDirectoryCount(), added);
    EXPECT_EQ(ReadFileBytes(m_data / "mydirdata.xml"), written);

    // The command line, against the same list and data folder, adds nothing either.
    const ProgramRun run =
        RunVantorel(m_data.Path(), {"--import-directories", list.string()}, {{"ASAN_OPTIONS=detect_leaks=0"}});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("0 of " + std::to_string(total) + " addresses added"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileBytes(m_data / "mydirdata.xml"), written);
}

TEST_F(ImportWindowTest, AListThatCannotBeReadOrHoldsNothingIsToldAndChangesNothing) {
    StartWindow();
    const std::filesystem::path huge = m_lists / "huge.txt";
    WriteFileBytes(huge, "http://127.0.0.2/\n");
    std::filesystem::resize_file(huge, kMaxDirectoryListBytes + 1);
    const std::filesystem::path empty = m_lists / "empty.txt";
    WriteFileBytes(empty, "# nothing here\n\n");
    const struct {
        std::filesystem::path list;
        const char* told;
    } cases[] = {{huge, "The list of directories cannot be read"}, {empty, "The list holds no address"}};
    for (const auto& c : cases) {
        m_messages.Clear();
        std::vector<std::string> shown;
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            shown.push_back(dialog.get_title());
            if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(&dialog)) {
                chooser->set_filename(c.list.string());
                EXPECT_TRUE(PumpUntil([&] { return chooser->get_filename() == c.list.string(); }));
                chooser->response(Gtk::RESPONSE_ACCEPT);
                return;
            }
            dialog.response(Gtk::RESPONSE_OK);
        });
        ChooseCommand(*m_dialog, "_Directories", "_Import Directories…");
        EXPECT_EQ(shown, std::vector<std::string>{"Import Directories"}) << c.list;
        ASSERT_EQ(m_messages.Messages().size(), 1u) << c.list;
        const ShownMessage& told = m_messages.Messages()[0];
        EXPECT_EQ(told.text.rfind(c.told, 0), 0u) << told.text;
        EXPECT_EQ(told.caption, "Import Directories");
        EXPECT_EQ(told.icon, MessageIcon::Error);
        EXPECT_FALSE(std::filesystem::exists(m_data / "mydirdata.xml"));
        EXPECT_EQ(ShownResults(), nullptr);
    }
}

TEST_F(ImportWindowTest, APastedListIsImportedAsAFileIs) {
    StartWindow();
    const demo::ImportDemoEntry& maple =
        *std::find_if(m_sites->Entries().begin(), m_sites->Entries().end(),
                      [](const demo::ImportDemoEntry& e) { return e.name == "Maple Sites"; });
    std::vector<std::string> titles;
    DialogResponder responder([&](Gtk::Dialog& shown) {
        titles.push_back(shown.get_title());
        if (dynamic_cast<Gtk::FileChooserDialog*>(&shown) != nullptr) {
            shown.response(1); // Paste a List…
        } else if (auto* text = FindTextView(shown)) {
            text->get_buffer()->set_text("# from a forum\n\n" + maple.address + "\n");
            shown.response(Gtk::RESPONSE_OK);
        }
    });
    ChooseCommand(*m_dialog, "_Directories", "_Import Directories…");
    ASSERT_TRUE(PumpUntil([] { return ShownResults() != nullptr; }, 60s));
    // The pasted list's run shows its progress as a file's does, however
    // short it is (a dialog gone before it could be answered is seen too).
    EXPECT_EQ(responder.ShownTitles(),
              (std::vector<std::string>{"Import Directories", "Paste a List of Directories", "Import Directories"}));
    titles.resize(std::min<std::size_t>(titles.size(), 2));
    EXPECT_EQ(titles, (std::vector<std::string>{"Import Directories", "Paste a List of Directories"}));
    EXPECT_EQ(ShownCells(ShownResults()->View()),
              (std::vector<std::vector<std::string>>{
                  {"added", "Maple Sites", maple.address, "family:link_ and your_ form"}}));
    EXPECT_EQ(OwnDirectoryCount(), 1u);
    EXPECT_GE(IndexOf("Maple Sites"), 0);
}

// An imported directory has no success text until its first submission: the
// answer page is then offered as Learn This Form offers it. Declined, the
// submission stays "not confirmed" and nothing is marked; confirmed, the text
// is saved in the directory's entry, the directory is marked sent, and the
// history records it sent. A restart keeps the text and the mark.
TEST_F(ImportWindowTest, TheFirstAnswerOfAnImportedDirectoryOffersItsSuccessText) {
    StartWindow();
    ImportTheDemoList();
    const char kMapleThanks[] = "Thank you for your suggestion!";
    const char kLakesideThanks[] = "Thanks, your site was received and will be reviewed.";

    std::vector<std::string> proposals;
    bool confirm = false;
    DialogResponder responder([&](Gtk::Dialog& shown) {
        auto* success = dynamic_cast<SuccessTextDialog*>(&shown);
        ASSERT_NE(success, nullptr) << shown.get_title();
        proposals.push_back(success->SuccessText());
        EXPECT_TRUE(success->WentThrough());
        if (confirm) {
            SuccessTextEntryOf(*success)->grab_focus();
            SendKey(shown, GDK_KEY_Return);
        } else {
            shown.response(Gtk::RESPONSE_CANCEL);
        }
    });

    // Declined: nothing is saved or marked.
    ChooseDirectory("Maple Sites");
    SubmitFilledImport(kMapleThanks);
    EXPECT_EQ(proposals, std::vector<std::string>{kMapleThanks});
    EXPECT_FALSE(EntryShowsSent(EntryOf("Maple Sites")));
    EXPECT_FALSE(StateFileSays("acme", "Maple Sites"));
    EXPECT_TRUE(m_dialog->Parts().session.Database().AwaitsSuccessText("Maple Sites"));

    // Confirmed: the proposal is the answer's thanks, not the site's title
    // that both pages show.
    confirm = true;
    ChooseDirectory("Lakeside Links");
    SubmitFilledImport(kLakesideThanks);
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[1], kLakesideThanks);
    EXPECT_TRUE(EntryShowsSent(EntryOf("Lakeside Links")));
    EXPECT_TRUE(StateFileSays("acme", "Lakeside Links"));
    std::optional<OwnDirectory> saved = OwnEntry("Lakeside Links");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->onsubmit, kLakesideThanks);
    EXPECT_EQ(saved->submiturl, Entry("Lakeside Links").address + "add");
    EXPECT_FALSE(saved->items.empty()) << "the entry keeps its fields";
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;

    std::vector<AttemptRecord> records;
    std::string error;
    ASSERT_TRUE(m_dialog->Parts().history.Store().ReadAll(records, error)) << error;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].directory, "Maple Sites");
    EXPECT_EQ(records[0].outcome, AttemptOutcome::NotConfirmed);
    EXPECT_EQ(records[1].directory, "Lakeside Links");
    EXPECT_EQ(records[1].outcome, AttemptOutcome::Sent);

    // After a restart the text and the mark are still there, and the next
    // answer is checked for the text without a question.
    m_dialog.reset();
    StartWindow();
    EXPECT_TRUE(EntryShowsSent(EntryOf("Lakeside Links")));
    EXPECT_FALSE(m_dialog->Parts().session.Database().AwaitsSuccessText("Lakeside Links"));
    EXPECT_TRUE(m_dialog->Parts().session.Database().AwaitsSuccessText("Maple Sites"));
    UserSelectsProfile("bravo");
    ChooseDirectory("Lakeside Links");
    SubmitFilledImport(kLakesideThanks);
    EXPECT_EQ(proposals.size(), 2u) << "a directory with a success text is not asked about again";
    EXPECT_TRUE(StateFileSays("bravo", "Lakeside Links"));
}

// Two imported sites run a script no shipped family knows; the rules leave
// its "Slogan" empty. The user adds one of them by hand with "use this for
// every directory with the same form" ticked: the learned form becomes a
// family of the user's own, and the other site then fills the same way.
TEST_F(ImportWindowTest, LearningOneSiteOfAScriptWithTheBoxTickedTeachesTheOthers) {
    StartWindow();
    ImportTheDemoList();
    const CProfile acme = AcmeProfile();
    ChooseDirectory("Birch Lane Links");
    EXPECT_EQ(PageValue("sb2"), acme.m_strLinkTitle) << "the rules fill what they know";
    EXPECT_EQ(PageValue("sb5"), "") << "and leave the slogan empty";

    const char kLearned[] = "Cedar Row by Hand";
    const std::string page = Entry("Cedar Row Directory").address + "new-listing";
    {
        DialogResponder responder([&](Gtk::Dialog& shown) {
            auto* add = dynamic_cast<AddDirectoryDialog*>(&shown);
            ASSERT_NE(add, nullptr) << shown.get_title();
            dynamic_cast<Gtk::Entry&>(*FindWidgetByName(shown, "Name")).set_text(kLearned);
            dynamic_cast<Gtk::Entry&>(*FindWidgetByName(shown, "Submission page")).set_text(page);
            EXPECT_FALSE(add->SameForm());
            ASSERT_TRUE(add->SameFormCheck().get_visible());
            // The check box's mnemonic; a button takes a key's activation a moment later.
            SendKey(shown, GDK_KEY_u, GDK_MOD1_MASK);
            EXPECT_TRUE(PumpUntil([&] { return add->SameForm(); }));
            shown.response(Gtk::RESPONSE_OK);
        });
        SendKey(*m_dialog, GDK_KEY_a, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    }
    ASSERT_TRUE(WaitForAddress(page));
    // The form filled by hand: the slogan gets the site's title.
    const std::pair<const char*, std::string> typed[] = {{"sb1", acme.m_strUrl},
                                                         {"sb2", acme.m_strLinkTitle},
                                                         {"sb3", acme.m_strDescription},
                                                         {"sb4", acme.m_strEmail},
                                                         {"sb5", acme.m_strLinkTitle}};
    for (const auto& [id, text] : typed) {
        std::string value;
        AppendJsonString(value, text);
        RunPageScript(std::string("document.getElementById('") + id + "').value = " + value + "; ''");
        ASSERT_EQ(PageValue(id), text) << id;
    }
    {
        bool offered = false;
        DialogResponder responder([&](Gtk::Dialog& shown) {
            auto* preview = dynamic_cast<DirectoryItemsDialog*>(&shown);
            ASSERT_NE(preview, nullptr) << shown.get_title();
            offered = preview->SameFormCheck().get_visible() && preview->SameFormCheck().get_active();
            shown.response(Gtk::RESPONSE_OK);
        });
        SendKey(*m_dialog, GDK_KEY_t, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        ASSERT_TRUE(PumpUntil([&] {
            return Session().LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned;
        }));
        EXPECT_TRUE(offered) << "Learn This Form shows the box as Add Directory left it";
    }
    {
        DialogResponder responder([&](Gtk::Dialog& shown) {
            ASSERT_NE(dynamic_cast<SuccessTextDialog*>(&shown), nullptr) << shown.get_title();
            shown.response(Gtk::RESPONSE_OK);
        });
        SubmitLearnedForm("Your listing is in the queue. Thank you!");
    }
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;

    // The family is the user's, and both imported sites of the script now
    // say it mapped them, with the slogan.
    FamilyStore families;
    std::string error;
    ASSERT_TRUE(families.LoadUserFile(m_data / "families.xml", error)) << error;
    const FormFamily* family = families.Match({"sb_f1", "sb_f2", "sb_f3", "sb_f4", "sb_f5", "sb_f6"});
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->name, kLearned);
    EXPECT_FALSE(family->shipped);
    for (const char* name : {"Cedar Row Directory", "Birch Lane Links"}) {
        const std::optional<OwnDirectory> entry = OwnEntry(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_TRUE(std::any_of(entry->items.begin(), entry->items.end(), [](const OwnDirectoryItem& item) {
            return item.name == "sb_f5" && item.value == "#title#";
        })) << name;
    }

    ChooseDirectory("Birch Lane Links");
    EXPECT_EQ(PageValue("sb5"), acme.m_strLinkTitle);
    EXPECT_EQ(PageValue("sb1"), acme.m_strUrl);
}

// A directory imported as "needs review" shows, when opened, a bar with the
// proposed mapping and the import's doubts. Learn This Form (here its
// shortcut) learns the form as the page shows it: the entry is replaced in
// its place, its success text confirmed, and the review is over.
TEST_F(ImportWindowTest, ANeedsReviewDirectoryShowsItsMappingUntilItsFormIsLearned) {
    StartWindow();
    ImportTheDemoList();
    const char kPine[] = "Pine Hollow Index";
    ImportReviewBar& review = m_dialog->Parts().learning.Review();
    EXPECT_FALSE(review.Showing());
    ChooseDirectory(kPine);
    ASSERT_TRUE(review.Showing());
    const std::string text = review.Text().get_text();
    EXPECT_NE(text.find("the required field a5 is left empty"), std::string::npos) << text;
    EXPECT_NE(text.find("a2 \xE2\x86\x92 #title#"), std::string::npos) << text;
    // Another directory hides it; the review is not over, so it comes back.
    ChooseDirectory("Maple Sites");
    EXPECT_FALSE(review.Showing());
    ChooseDirectory(kPine);
    ASSERT_TRUE(review.Showing());
    const std::size_t directories = OwnDirectoryCount();
    // The user completes the form by hand.
    RunPageScript("document.getElementById('ph5').value = '555 0100'; ''");

    DialogResponder responder([&](Gtk::Dialog& shown) {
        EXPECT_TRUE(dynamic_cast<DirectoryItemsDialog*>(&shown) != nullptr ||
                    dynamic_cast<SuccessTextDialog*>(&shown) != nullptr)
            << shown.get_title();
        shown.response(Gtk::RESPONSE_OK);
    });
    SendKey(*m_dialog, GDK_KEY_t, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(
        PumpUntil([&] { return Session().LearningFlow().CurrentStep() == DirectoryLearning::Step::Learned; }));
    EXPECT_FALSE(review.Showing());
    EXPECT_TRUE(m_dialog->Parts().learning.Learner().Bar().get_visible());
    SubmitLearnedForm("Thank you: your site is added to the queue.");
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;

    EXPECT_EQ(OwnDirectoryCount(), directories) << "the entry is replaced, not added again";
    const std::optional<OwnDirectory> entry = OwnEntry(kPine);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->onsubmit, "Thank you: your site is added to the queue.");
    ASSERT_EQ(entry->items.size(), 5u);
    EXPECT_EQ(entry->items[0].name, "a1");
    EXPECT_EQ(entry->items[0].value, "#url#");
    EXPECT_EQ(entry->items[4].name, "a5");
    EXPECT_EQ(entry->items[4].value, "555 0100");
    const std::string file = ReadFileBytes(m_data / "mydirdata.xml");
    EXPECT_EQ(file.find(" review"), std::string::npos) << file;
    EXPECT_TRUE(StateFileSays("acme", kPine));

    ChooseDirectory("Maple Sites");
    ChooseDirectory(kPine);
    EXPECT_FALSE(review.Showing());
}

// A form that sends its data to another site is imported as "needs review",
// and the review bar says where it sends it.
TEST_F(ImportWindowTest, TheReviewBarSaysWhereAFormPostingElsewhereSendsItsData) {
    TestHttpServer site;
    site.Server().Get("/add", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>Collector Links</title></head><body>"
                             "<form method='post' action='http://127.0.0.2:9/collect'>"
                             "<label>Site URL <input name='u'></label><label>Site title <input name='t'></label>"
                             "<label>Description <textarea name='d'></textarea></label>"
                             "<label>Your e-mail <input type='email' name='e'></label></form></body></html>",
                             "text/html");
    });
    site.Start();
    WriteFileBytes(m_lists / "posting.txt", site.Url("/add") + "\n");
    StartWindow();
    ImportResultsWindow* window = ImportThroughTheMenu(m_lists / "posting.txt");
    ASSERT_NE(window, nullptr) << "no results window";
    EXPECT_EQ(Rows(*window)[site.Url("/add")].first, "needs review");
    window->hide();
    ImportReviewBar& review = m_dialog->Parts().learning.Review();
    ChooseDirectory("Collector Links");
    ASSERT_TRUE(review.Showing());
    const std::string text = review.Text().get_text();
    EXPECT_NE(text.find("posts elsewhere: the form sends its data to 127.0.0.2 (http://127.0.0.2:9/collect)"),
              std::string::npos)
        << text;
}

// Keep This Mapping ends the review as it is: the bar does not come back,
// after a restart either, and the entry keeps its fields.
TEST_F(ImportWindowTest, KeepThisMappingEndsTheReview) {
    StartWindow();
    ImportTheDemoList();
    const std::string before = ReadFileBytes(m_data / "mydirdata.xml");
    ImportReviewBar& review = m_dialog->Parts().learning.Review();
    ChooseDirectory("Pine Hollow Index");
    ASSERT_TRUE(review.Showing());
    auto* keep = dynamic_cast<Gtk::Button*>(FindWidgetByName(review.Bar(), "Keep This Mapping"));
    ASSERT_NE(keep, nullptr);
    keep->clicked();
    EXPECT_FALSE(review.Showing());
    const std::string after = ReadFileBytes(m_data / "mydirdata.xml");
    EXPECT_EQ(after.find(" review"), std::string::npos) << after;
    EXPECT_EQ(OwnEntry("Pine Hollow Index")->items.size(), 4u);

    m_dialog.reset();
    StartWindow();
    ChooseDirectory("Pine Hollow Index");
    EXPECT_FALSE(m_dialog->Parts().learning.Review().Showing());
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

TEST_F(ImportWindowTest, CtrlShiftIAsksForTheList) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    std::vector<std::string> titles;
    DialogResponder responder([&](Gtk::Dialog& shown) {
        titles.push_back(shown.get_title());
        shown.response(Gtk::RESPONSE_CANCEL);
    });
    SendKey(*m_dialog, GDK_KEY_I, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(titles, std::vector<std::string>{"Import Directories"});
    EXPECT_FALSE(std::filesystem::exists(m_data / "mydirdata.xml"));
}

} // namespace
} // namespace vantorel::test
