// Settings > Import Profiles… and Export Profiles… through the real window:
// the file chooser, the question about names that are there already, the
// report, and what reaches sv.dat and profiles.ini.

#include "support/MenuBarActions.h"
#include "MainDialogFixture.h"

#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/SampleProfile.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>

namespace vantorel::test {
namespace {

// Each test starts from a state file with one profile and reads or writes a CSV file and
// profiles.ini in the data folder.
class ProfileSpreadsheetWindowTest : public MainDialogFixture {
protected:
    // Site is stored (and current), with a sent mark.
    void SetUp() override {
        MainDialogFixture::SetUp();
        CProfileList profiles;
        CProfile site = SampleProfile("Site", "Arts", "");
        site.m_sentDirectories = {"A"};
        profiles.AddProfile(site);
        std::string error;
        // The state file is written before any test calls StartWindow, so the window starts with
        // Site as current profile.
        ASSERT_TRUE(vantorel::WriteStateFile(m_data / "sv.dat", "Site", profiles, error)) << error;
    }

    // Chooses Import Profiles… from the menu with file chosen; answer is the
    // button pressed in the question about names there already (none: no
    // question expected). Gives the number of questions asked.
    int Import(const std::filesystem::path& file, const std::string& answer = "") {
        int questions = 0;
        DialogResponder responder([&](Gtk::Dialog& shown) {
            if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(&shown)) {
                EXPECT_EQ(chooser->get_title(), "Import Profiles");
                // The chosen file is set, then the loop is pumped until the chooser reports it, so
                // ACCEPT is not sent before the selection is in place.
                chooser->set_filename(file.string());
                EXPECT_TRUE(PumpUntil([&] { return chooser->get_filename() == file.string(); }));
                chooser->response(Gtk::RESPONSE_ACCEPT);
            } else if (dynamic_cast<Gtk::MessageDialog*>(&shown) != nullptr) {
                // Any message dialog counts as the question about names that are there already;
                // with no answer given, the ASSERT fails the test and returns from the lambda
                // without clicking.
                ++questions;
                EXPECT_EQ(shown.get_title(), "Import Profiles");
                ASSERT_FALSE(answer.empty()) << "an unexpected question";
                ClickButtonLabelled(shown, answer);
            } else {
                ADD_FAILURE() << "unexpected dialog " << shown.get_title();
                // Any other dialog fails the test and is cancelled, so the command can go on.
                shown.response(Gtk::RESPONSE_CANCEL);
            }
        });
        ChooseCommand(*m_dialog, "_Settings", "_Import Profiles…");
        // Tests expect 1 when the file has names that are stored already and 0 when the import is
        // refused before any question.
        return questions;
    }

    // The button is looked up by a name equal to its label, mnemonic underscore included, as in
    // "_Update Them"; a widget that is not a Button fails the test.
    static void ClickButtonLabelled(Gtk::Dialog& dialog, const std::string& label) {
        Gtk::Widget* button = FindWidgetByName(dialog, label);
        ASSERT_NE(dynamic_cast<Gtk::Button*>(button), nullptr) << label;
        dynamic_cast<Gtk::Button*>(button)->clicked();
    }

    std::filesystem::path WriteCsv(const std::string& bytes) {
        // Always the same path, so each call overwrites the file of the call before.
        const std::filesystem::path file = m_data / "clients.csv";
        WriteFileBytes(file, bytes);
        return file;
    }

    std::string Ini() const {
        // An absent profiles.ini reads as empty, so comparing with "" shows nothing was written.
        return std::filesystem::exists(m_data / "profiles.ini") ? ReadFileBytes(m_data / "profiles.ini") : "";
    }
};

// The Site row matches the stored profile and carries extras; New Client's title is quoted because
// it holds a comma, and its variants cell is empty.
constexpr char kClients[] = "\xEF\xBB\xBFname,url,title,field-phone,title variants\r\n"
                            "Site,http://site.example/new,Site title,+1 555 0100,Short|Shorter\r\n"
                            "New Client,http://new.example/,\"New, Inc.\",+1 555 0199,\r\n";

TEST_F(ProfileSpreadsheetWindowTest, ImportAsksAboutNamesThereAlreadyAndUpdatesThemInPlace) {
    StartWindow();
    // Exactly one question, because only Site is stored already.
    EXPECT_EQ(Import(WriteCsv(kClients), "_Update Them"), 1);

    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Profiles imported: 1 added, 1 updated, 0 skipped.");
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (std::vector<std::string>{"New Client", "Site"}));
    std::string last;
    CProfileList stored;
    ASSERT_TRUE(ReadStateFile(m_data / "sv.dat", last, stored));
    ASSERT_EQ(stored.Profiles().size(), 2u) << "an update is never a second profile";
    // The stored profile keeps its place at index 0 and the new one comes after it.
    const CProfile& site = stored.Profiles()[0];
    EXPECT_EQ(site.m_strUrl, "http://site.example/new");
    EXPECT_EQ(site.m_strLinkTitle, "Site title");
    EXPECT_EQ(site.m_strEmail, SampleProfile("Site", "", "").m_strEmail) << "a column the file lacks stays";
    EXPECT_TRUE(stored.IsSent("Site", "A")) << "the sent marks stay";
    EXPECT_EQ(stored.Profiles()[1].m_strLinkTitle, "New, Inc.");
    const std::string ini = Ini();
    // The "Short|Shorter" cell is kept in profiles.ini as a list with each entry ending in a
    // semicolon.
    EXPECT_NE(ini.find("title-variants=Short;Shorter;"), std::string::npos) << ini;
    EXPECT_NE(ini.find("field-phone=+1 555 0199"), std::string::npos) << ini;
    // The session uses them at once.
    EXPECT_EQ(*m_dialog->Parts().session.CurrentProfile().Extras().Field("phone"), "+1 555 0100");
}

TEST_F(ProfileSpreadsheetWindowTest, LeavingNamesThereAlreadyOrCancellingChangesThemNot) {
    StartWindow();
    const std::string before = StateFileBytes();
    // Cancel at the question stops the whole import: the state file stays byte for byte, no
    // profiles.ini is written and no report is shown.
    EXPECT_EQ(Import(WriteCsv(kClients), "_Cancel"), 1);
    EXPECT_EQ(StateFileBytes(), before);
    EXPECT_EQ(Ini(), "");
    EXPECT_TRUE(m_messages.Messages().empty());

    EXPECT_EQ(Import(WriteCsv(kClients), "_Leave Them"), 1);
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text,
              "Profiles imported: 1 added, 0 updated, 1 skipped.\n\nLeft as they were: \u201cSite\u201d.");
    CProfile site;
    ASSERT_TRUE(m_dialog->Parts().session.Profiles().FindProfile("Site", site));
    EXPECT_EQ(site.m_strUrl, SampleProfile("Site", "", "").m_strUrl);
    // The skipped row's extras are not applied either.
    EXPECT_TRUE(site.Extras().HoldsNothing());
}

TEST_F(ProfileSpreadsheetWindowTest, BadRowsAreReportedByLineAndNothingIsImported) {
    StartWindow();
    const std::string before = StateFileBytes();
    EXPECT_EQ(Import(WriteCsv("name,url,title\r\n"
                              "Good,http://good.example/,G\r\n"
                              ",http://nameless.example/,N\r\n"
                              "Other,http://other.example/,\"two\r\nlines\"\r\n")),
              0);
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    const std::string& text = m_messages.Messages()[0].text;
    // rfind from position 0 checks that the report begins with this text, the first bad line
    // included.
    EXPECT_EQ(text.rfind("Nothing was imported: 2 rows of the file are not right.\n\nLine 3: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nLine 4: "), std::string::npos) << text;
    EXPECT_EQ(m_messages.Messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(StateFileBytes(), before);
    EXPECT_EQ(Ini(), "");
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (std::vector<std::string>{"Site"}));
}

TEST_F(ProfileSpreadsheetWindowTest, ADamagedProfilesIniIsNeitherWrittenNorBypassed) {
    const std::string damaged = "[client]\nname=Site\nthis line is no key\n";
    WriteFileBytes(m_data / "profiles.ini", damaged);
    StartWindow();
    ASSERT_EQ(m_messages.Messages().size(), 1u) << "told once, at start";
    // The start-up message is cleared so only messages from the import are counted below.
    m_messages.Clear();
    const std::string before = StateFileBytes();

    // With profiles.ini unreadable the import is refused before any question, and neither file is
    // touched.
    EXPECT_EQ(Import(WriteCsv(kClients)), 0);
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text.rfind("Nothing was imported: the file has variants or custom fields", 0),
              0u);
    EXPECT_EQ(ReadFileBytes(m_data / "profiles.ini"), damaged);
    EXPECT_EQ(StateFileBytes(), before);
}

TEST_F(ProfileSpreadsheetWindowTest, ExportWritesEveryProfileWithItsExtrasByKeyboard) {
    StartWindow();
    // Importing first gives the export extras to carry.
    ASSERT_EQ(Import(WriteCsv(kClients), "_Update Them"), 1);
    m_messages.Clear();
    // Exports go outside the data folder, which keeps only Vantorel's own files.
    TempDir elsewhere;
    const std::filesystem::path chosen = elsewhere / "exported.csv";
    DialogResponder responder([&](Gtk::Dialog& shown) {
        auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(&shown);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->get_title(), "Export Profiles");
        // The chooser suggests profiles.csv; folder and name are then set separately, and the loop
        // is pumped until the full path is reported.
        EXPECT_EQ(chooser->get_current_name(), "profiles.csv");
        chooser->set_current_folder(chosen.parent_path().string());
        chooser->set_current_name(chosen.filename().string());
        EXPECT_TRUE(PumpUntil([&] { return chooser->get_filename() == chosen.string(); }));
        chooser->response(Gtk::RESPONSE_ACCEPT);
    });
    // Its shortcut, from the list.
    m_dialog->Parts().list.grab_focus();
    // Ctrl+Shift+X with the list focused opens the export chooser; HandledCount shows exactly one
    // dialog was answered.
    SendKey(*m_dialog, GDK_KEY_X, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(responder.HandledCount(), 1);
    // A successful export shows no message, so each message shown is reported as a failure with
    // its text.
    for (const ShownMessage& message : m_messages.Messages()) {
        ADD_FAILURE() << message.text;
    }
    ASSERT_TRUE(std::filesystem::exists(chosen));
    const std::string csv = ReadFileBytes(chosen);
    // The export begins with these columns in this order, whatever the imported file's column
    // order was.
    EXPECT_EQ(csv.rfind("name,url,title,description,category,subcategory,keywords,email,first name,last name,", 0),
              0u)
        << csv;
    // The variants come back in the bar-separated form of the imported cell, and a title with a
    // comma is quoted again.
    EXPECT_NE(csv.find("Short|Shorter"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"New, Inc.\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("+1 555 0199"), std::string::npos) << csv;
}

} // namespace
} // namespace vantorel::test
