// Directories > Import Directories… through the real main window: the file
// chooser, the progress dialog and its Cancel, the results window, and an
// imported directory that fills, against the demo site on 127.0.0.1 and the
// import's directory sites on loopback hosts of their own.

#include "E2eFixture.h"

#include "demo-site/ImportDemo.h"
#include "directorydb/CDirectoryDatabase.h"
#include "import/DirectoryList.h"
#include "import/ImportResultsWindow.h"
#include "support/GuiTestSupport.h"
#include "support/MenuBarActions.h"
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
        return "added";
    case demo::ImportDemoKind::NoForm:
        return "no form";
    case demo::ImportDemoKind::Dead:
        return "dead";
    case demo::ImportDemoKind::Listed:
        return "already known";
    }
    return "";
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
    for (const demo::ImportDemoEntry& entry : m_sites->Entries()) {
        ASSERT_EQ(rows.count(entry.address), 1u) << entry.address;
        const auto& [outcome, directory] = rows.at(entry.address);
        EXPECT_EQ(outcome, ExpectedOutcome(entry.kind)) << entry.address;
        if (outcome == "added") {
            ++added;
            EXPECT_EQ(directory, entry.name);
            // The session read the list again: the new directory is in it.
            EXPECT_GE(IndexOf(entry.name), 0);
        }
        if (entry.kind == demo::ImportDemoKind::Listed) {
            EXPECT_EQ(directory, entry.name);
        }
    }
    EXPECT_EQ(OwnDirectoryCount(), added);
    const std::string summary = window->Summary().get_text();
    EXPECT_EQ(summary.rfind(std::to_string(added) + " added, 0 needs review, 1 already known, 1 no form, 1 dead", 0),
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
        added += rows.at(entry.address).first == "added" ? 1 : 0;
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
        if (rows.at(entry.address).first == "added") {
            EXPECT_EQ(again.at(entry.address).first, "already known") << entry.address;
            EXPECT_EQ(again.at(entry.address).second, entry.name);
        }
    }
    EXPECT_EQ(again.at(held).first, "no form");
    EXPECT_EQ(OwnDirectoryCount(), added);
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
    // The progress dialog of a one-address run may come and go between two
    // looks of the responder; when it was seen, it came after the pasting.
    if (titles.size() == 3) {
        EXPECT_EQ(titles.back(), "Import Directories");
        titles.pop_back();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Import Directories", "Paste a List of Directories"}));
    EXPECT_EQ(ShownCells(ShownResults()->View()),
              (std::vector<std::vector<std::string>>{
                  {"added", "Maple Sites", maple.address, "family:link_ and your_ form"}}));
    EXPECT_EQ(OwnDirectoryCount(), 1u);
    EXPECT_GE(IndexOf("Maple Sites"), 0);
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
