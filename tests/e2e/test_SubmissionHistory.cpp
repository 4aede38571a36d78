// The submission history through the real window and the demo site: each
// attempt's record, the History window's filters, its row activation and its
// export.

#include "E2eFixture.h"

#include "history/HistoryWindow.h"
#include "history/HistoryReport.h"
#include "profiles/StateFile.h"
#include "support/MenuBarActions.h"
#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"

#include <gtkmm/entry.h>

#include <algorithm>
#include <sstream>

namespace vantorel::test {
namespace {

using demo::kPlainDirectory;
using demo::kRejectingDirectory;

// Fixture whose every test starts from a state file with acme as current profile and bravo beside
// it; acme already carries a sent mark for "Gone Directory" that no history record backs.
class SubmissionHistoryTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        // A mark from before the history existed.
        CProfileList profiles;
        CProfile acme = AcmeProfile();
        // The mark is set straight in the profile, not by a submission, so the history store
        // starts empty and the History window later shows this mark as an extra row of unknown
        // date.
        acme.m_sentDirectories = {"Gone Directory"};
        profiles.AddProfile(acme);
        profiles.AddProfile(BravoProfile());
        std::ostringstream out;
        // acme's name is written as the current profile, so the window opens on acme and every
        // record below carries "acme".
        WriteStateStream(out, acme.m_strName, profiles);
        WriteFileBytes(m_data / "sv.dat", out.str());
    }

    // Chooses the directory, submits its form and waits for the check (or,
    // check false, leaves the answer unchecked). Returns the page opened.
    std::string Attempt(const std::string& directory, const std::string& answer, bool check) {
        ChooseDirectory(directory);
        // Read right after choosing and before submitting, so the returned address is the
        // directory's form page, the value a record's address field is compared with.
        const std::string opened = m_dialog->Parts().page.Browser().GetUri();
        // Taken before submitting so the wait below looks for exactly one more finished check, not
        // any earlier one.
        const int checks = FinishedCheckCount();
        SubmitAndWaitForAnswer(answer);
        if (check) {
            // Moves the test clock forward so the waiting check's time comes; without it the check
            // stays pending and the attempt has no outcome yet.
            m_clock.Advance(3001);
            EXPECT_TRUE(PumpUntil([&] { return FinishedCheckCount() == checks + 1; }));
        }
        return opened;
    }

    // Picks an entry of a filter's list as the user does ("" for all of them).
    static void PickFilter(HistoryWindow& window, const std::string& label, const std::string& text,
                           const std::string& all) {
        // An empty text picks the filter's "all" entry; the label and text go into the failure
        // message.
        ASSERT_TRUE(PickLabelled(window, label, text.empty() ? all : text)) << label << ": " << text;
    }
    // Types into the directory filter from the keyboard: its mnemonic, all its text selected, the new text.
    static void TypeDirectoryFilter(HistoryWindow& window, const std::string& text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(WidgetLabelled(window, "_Directory:"));
        ASSERT_NE(entry, nullptr);
        // Alt+D is the mnemonic of "_Directory:"; the focus check below proves the keyboard path
        // reached the entry rather than another widget.
        SendKey(window, GDK_KEY_d, GDK_MOD1_MASK);
        ASSERT_TRUE(entry->has_focus());
        // Ctrl+A then Delete clears the previous filter text, so the typed text replaces it
        // instead of being appended.
        SendKey(window, GDK_KEY_a, GDK_CONTROL_MASK);
        SendKey(window, GDK_KEY_Delete);
        for (const char c : text) {
            // The cast to unsigned char keeps bytes above 127 from turning into negative code
            // points before the keyval conversion.
            SendKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
        }
        ASSERT_EQ(entry->get_text(), text);
    }
    void SetFilters(HistoryWindow& window, const std::string& profile, const std::string& outcome,
                    const std::string& text) {
        // All three filters are set on every call, so no filter from an earlier table entry
        // carries over.
        PickFilter(window, "_Profile:", profile, "All profiles");
        PickFilter(window, "_Outcome:", outcome, "All outcomes");
        TypeDirectoryFilter(window, text);
    }

    std::vector<AttemptRecord> Records() const {
        std::vector<AttemptRecord> records;
        std::string error;
        // Reads the store the dialog writes, independent of the window; on a read failure the
        // error is reported and whatever was read is returned.
        EXPECT_TRUE(m_dialog->Parts().history.Store().ReadAll(records, error)) << error;
        return records;
    }
};

TEST_F(SubmissionHistoryTest, RecordsEachAttemptAndTheWindowFiltersActivatesAndExportsIt) {
    StartWindow();
    const std::string plainPage = Attempt(kPlainDirectory, "/answer/ok", true);
    const std::string rejectingPage = Attempt(kRejectingDirectory, "/answer/rejected", true);
    Attempt(kPlainDirectory, "/answer/ok", false);
    // Choosing another directory while the third attempt's check still waits ends that attempt as
    // Abandoned, with an empty answer address.
    ChooseDirectory(kRejectingDirectory); // before the check: the last attempt is abandoned

    const std::vector<AttemptRecord> records = Records();
    ASSERT_EQ(records.size(), 3u);
    // Record order follows attempt order: the ok answer gives Sent, the rejected answer
    // NotConfirmed, the unchecked one Abandoned.
    const AttemptOutcome outcomes[] = {AttemptOutcome::Sent, AttemptOutcome::NotConfirmed, AttemptOutcome::Abandoned};
    const char* directories[] = {kPlainDirectory, kRejectingDirectory, kPlainDirectory};
    const std::string pages[] = {plainPage, rejectingPage, plainPage};
    const std::string answers[] = {m_site.Url("/answer/ok"), m_site.Url("/answer/rejected"), ""};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].profile, "acme") << i;
        EXPECT_EQ(records[i].directory, directories[i]) << i;
        EXPECT_EQ(records[i].address, pages[i]) << i;
        EXPECT_EQ(records[i].outcome, outcomes[i]) << i;
        EXPECT_EQ(records[i].answerAddress, answers[i]) << i;
    }
    // Only the Sent attempt marks the plain directory for acme in the state file.
    EXPECT_TRUE(StateFileSays("acme", kPlainDirectory));
    EXPECT_TRUE(m_messages.Messages().empty());

    // The Directories menu's shortcut opens the window.
    SendKey(*m_dialog, GDK_KEY_H, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    // The History window exists only once opened, so the wait checks both that it exists and that
    // it is shown.
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().historyWindow.Window() && m_dialog->Parts().historyWindow.Window()->get_visible(); }));
    HistoryWindow& window = *m_dialog->Parts().historyWindow.Window();
    ASSERT_TRUE(Activate(window));
    // Four rows: the three records plus the SetUp mark, which comes first with no record time and
    // the unknown-date outcome.
    ASSERT_EQ(window.ShownRows().size(), 4u);
    EXPECT_EQ(window.ShownRows()[0], (HistoryRow{std::nullopt, "acme", "Gone Directory", kSentDateUnknown, ""}));
    EXPECT_EQ(window.Count().get_text(), "4 rows of 4");

    struct Filter {
        const char* profile;
        const char* outcome;
        const char* text;
        std::size_t rows;
    };
    // Each entry gives profile, outcome, directory text and the expected row count out of 4; for
    // example kSentDateUnknown as outcome selects only the SetUp mark, bravo has no rows, and acme
    // with every outcome shows all 4.
    const Filter filters[] = {
        {"", "sent", "", 1},  {"", kSentDateUnknown, "", 1},     {"", "", "REJECT", 1}, {"", "", "demo plain", 2},
        {"bravo", "", "", 0}, {"acme", "abandoned", "plain", 1}, {"acme", "", "", 4},
    };
    for (const Filter& f : filters) {
        SetFilters(window, f.profile, f.outcome, f.text);
        EXPECT_EQ(window.ShownRows().size(), f.rows) << f.profile << "/" << f.outcome << "/" << f.text;
        // The count reads "row" only for exactly one, so "1 row of 4" but "0 rows of 4".
        EXPECT_EQ(window.Count().get_text(), std::to_string(f.rows) + (f.rows == 1 ? " row" : " rows") + " of 4");
    }

    // The export writes the rows shown, as shown.
    SetFilters(window, "", "", "Demo");
    const std::filesystem::path exported = m_data / "export.csv";
    std::string error;
    ASSERT_TRUE(window.ExportCsv(exported.string(), error)) << error;
    // The export uses CRLF line ends and five columns; the answer address is not among them.
    std::string expected = "Date,Profile,Directory,Outcome,Address\r\n";
    for (std::size_t i = 0; i < 3; ++i) {
        expected += FormatLocalTime(records[i].time) + ",acme," + directories[i] + "," +
                    AttemptOutcomeName(outcomes[i]) + "," + pages[i] + "\r\n";
    }
    EXPECT_EQ(ReadFileBytes(exported), expected);

    // Activating a row opens its directory in the main window.
    PickFilter(window, "_Outcome:", "not confirmed", "All outcomes");
    ASSERT_EQ(window.ShownRows().size(), 1u);
    // Counted before activation so the wait sees the fill that opening the directory starts.
    const int fills = FinishedFillCount();
    // Emits row_activated directly on row 0, the signal a double-click or Enter gives.
    window.View().row_activated(Gtk::TreePath("0"), *window.View().get_column(0));
    EXPECT_EQ(m_dialog->Parts().list.Selected(), IndexOf(kRejectingDirectory));
    EXPECT_TRUE(WaitForFills(fills + 1));
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), rejectingPage);
}

// Exit while the check still waits records the attempt as Abandoned, keeping its form page as
// address.
TEST_F(SubmissionHistoryTest, ClosingTheWindowAbandonsAnUncheckedSubmission) {
    StartWindow();
    const std::string page = Attempt(kPlainDirectory, "/answer/ok", false);
    ASSERT_TRUE(ChooseMenuItem(*FindMenuBar(*m_dialog), "_File", "E_xit"));
    EXPECT_FALSE(m_dialog->get_visible());
    const std::vector<AttemptRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].outcome, AttemptOutcome::Abandoned);
    EXPECT_EQ(records[0].address, page);
}

// Marks by hand reach the History window end to end: set from the row menu,
// they show as "marked by hand" and "unmarked by hand", and an open window
// shows each new record as it arrives.
TEST_F(SubmissionHistoryTest, HandMarksFromTheRowMenuShowInTheOpenHistoryWindow) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    SendKey(*m_dialog, GDK_KEY_H, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().historyWindow.Window() && m_dialog->Parts().historyWindow.Window()->get_visible(); }));
    HistoryWindow& window = *m_dialog->Parts().historyWindow.Window();
    // The store is empty at start, so the only row is the SetUp mark.
    ASSERT_EQ(window.ShownRows().size(), 1u); // the mark from before the history
    // The chart counts no mark of unknown date.
    const auto chartSent = [&] {
        int sent = 0;
        for (const ReportWeek& week : window.Chart().Weeks()) {
            sent += week.sent;
        }
        return sent;
    };
    EXPECT_EQ(window.Chart().Weeks(), std::vector<ReportWeek>{});

    // Selects the plain directory, opens its row menu with the Menu key, sends one item's key and
    // waits for the menu to close; "s" yields a "marked by hand" row and "n" an "unmarked by hand"
    // one.
    const auto rowMenuKey = [&](guint key) {
        ASSERT_TRUE(Activate(*m_dialog));
        DirectoryListBox& list = m_dialog->Parts().list;
        list.grab_focus();
        list.Select(IndexOf(kPlainDirectory));
        SendKey(*m_dialog, GDK_KEY_Menu);
        ASSERT_TRUE(PumpUntil([&] { return m_dialog->Parts().directories.RowMenu().get_visible(); }));
        // The key goes to the menu's own toplevel, where the shown menu takes input.
        SendKey(*dynamic_cast<Gtk::Window*>(m_dialog->Parts().directories.RowMenu().get_toplevel()), key);
        ASSERT_TRUE(PumpUntil([&] { return !m_dialog->Parts().directories.RowMenu().get_visible(); }));
    };
    const auto outcomes = [&] {
        std::vector<std::string> shown;
        for (const HistoryRow& row : window.ShownRows()) {
            if (row.directory == kPlainDirectory) {
                shown.push_back(row.outcome);
            }
        }
        // Sorted so the comparisons do not depend on the window's row order.
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    rowMenuKey(GDK_KEY_s);
    ASSERT_TRUE(PumpUntil([&] { return window.ShownRows().size() == 2u; }));
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"marked by hand"}));
    // The hand mark has a date, so the chart counts it as one sent.
    EXPECT_EQ(chartSent(), 1);
    rowMenuKey(GDK_KEY_n);
    ASSERT_TRUE(PumpUntil([&] { return window.ShownRows().size() == 3u; }));
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"marked by hand", "unmarked by hand"}));
    EXPECT_EQ(window.Count().get_text(), "3 rows of 3");

    // A submission's record arrives in the open window too.
    m_dialog->Parts().list.Select(-1);
    Attempt(kPlainDirectory, "/answer/ok", true);
    ASSERT_TRUE(PumpUntil([&] { return window.ShownRows().size() == 4u; }));
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"marked by hand", "sent", "unmarked by hand"}));
    // Two sent: the hand mark and the checked submission.
    EXPECT_EQ(chartSent(), 2);
    EXPECT_NE(window.Chart().Description().find("2 sent and 0 new live in all"), std::string::npos)
        << window.Chart().Description();
    EXPECT_TRUE(window.get_visible());
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

} // namespace
} // namespace vantorel::test
