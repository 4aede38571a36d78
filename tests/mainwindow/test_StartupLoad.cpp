// The window comes up before its database is in: the start page and the
// profile selector at once, the list when the database has been read on its
// own thread. Until then nothing that needs the list can run.

#include "MainDialogFixture.h"

#include "mainwindow/DatabaseLoadThread.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingUserMessages.h"

#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace vantorel::test {
namespace {

constexpr int kDirectories = 20000;

std::string DirectoryName(int i) {
    return "Directory " + std::to_string(i);
}

class StartupLoadTest : public MainDialogFixture {
protected:
    // A large database; every directory's page is on the local server.
    void WriteLargeDatabase() {
        std::string xml = "<?xml version='1.0'?><r>";
        for (int i = 0; i < kDirectories; ++i) {
            xml += "<directory name='" + DirectoryName(i) + "' submiturl='" + m_server.Url("/submit/") +
                   std::to_string(i) + "' onsubmit='Thanks'><item name='url' value='#url#'/></directory>";
        }
        WriteDatabase(xml + "</r>");
    }

    // Profiles "Site" (current, sent to directories 0 and 1) and "Other" (sent to 5).
    void WriteProfiles() {
        auto block = [](const std::string& name, const std::vector<int>& sent) {
            std::string text = name + "\nhttp://site.example/\nT\nD\n\n\nk\nme@site.example\nAnn\nLee\n" +
                               std::to_string(sent.size()) + "\n";
            for (int i : sent) {
                text += DirectoryName(i) + "\n";
            }
            return text;
        };
        WriteStateFile("Site\n2\n" + block("Site", {0, 1}) + block("Other", {5}));
    }

    // The window made and shown, and nothing of the main loop run yet: the
    // database cannot be in.
    void MakeWindow() {
        m_dialog = std::make_unique<CMainDialog>(m_messages, DataPaths::In(m_data.Path()), m_ticks);
        m_dialog->Parts().session.AddObserver(m_harness.recorded);
        m_dialog->show();
    }

    // The menu entries by label, and the fill button.
    std::map<std::string, Gtk::Widget*> Commands() {
        std::map<std::string, Gtk::Widget*> commands;
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
            if (auto* bar = dynamic_cast<Gtk::MenuBar*>(&widget)) {
                for (Gtk::Widget* top : bar->get_children()) {
                    auto* menu = dynamic_cast<Gtk::MenuItem*>(top);
                    for (Gtk::Widget* child : menu->get_submenu()->get_children()) {
                        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
                        commands[item->get_label()] = item;
                    }
                }
            } else if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                for (Gtk::Widget* child : container->get_children()) {
                    find(*child);
                }
            }
        };
        find(*m_dialog);
        commands["Fill current page"] = FindWidgetByName(*m_dialog, "Fill current page");
        return commands;
    }

    bool WaitForDatabase() {
        return PumpUntil([&] { return m_dialog->Parts().session.DatabaseReady(); });
    }
};

TEST_F(StartupLoadTest, TheWindowIsUpFirstAndTheCommandsThatNeedTheListWaitForIt) {
    WriteLargeDatabase();
    WriteProfiles();
    MakeWindow();

    // Up at once: the selector with its profiles, the start page on its way,
    // the list empty and saying why.
    EXPECT_FALSE(m_dialog->Parts().session.DatabaseReady());
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (std::vector<std::string>{"Other", "Site"}));
    EXPECT_EQ(m_dialog->Parts().profileSelector.SelectedText(), "Site");
    EXPECT_EQ(m_dialog->Parts().list.Count(), 0);
    EXPECT_EQ(m_dialog->Parts().statusLine.get_text(), "Loading the directory database\u2026");
    const std::map<std::string, Gtk::Widget*> commands = Commands();
    const std::vector<std::string> waiting = {"_Next Unsent Directory",    "_Find…", "_Check Submission Pages…",
                                              "_History",                  "Manage Profiles",
                                              "Update Directory Database", "Fill current page"};
    for (const std::string& label : waiting) {
        ASSERT_EQ(commands.count(label), 1u) << label;
        EXPECT_FALSE(commands.at(label)->is_sensitive()) << label;
    }
    for (const char* label : {"E_xit", "User Guide", "Support", "_About Vantorel"}) {
        EXPECT_TRUE(commands.at(label)->is_sensitive()) << label;
    }

    // The user acts at once, in the list: the shortcut of Next Unsent does nothing yet.
    m_dialog->Parts().list.grab_focus();
    SendKey(*m_dialog, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    EXPECT_EQ(m_harness.recorded.opened, 0);
    EXPECT_TRUE(m_messages.Messages().empty());

    // The whole list arrives in one step, with the current profile's marks.
    ASSERT_TRUE(WaitForDatabase());
    ASSERT_EQ(m_dialog->Parts().list.Count(), kDirectories);
    EXPECT_EQ(m_dialog->Parts().list.Text(0), DirectoryName(0) + " [sent]");
    EXPECT_EQ(m_dialog->Parts().list.Text(2), DirectoryName(2) + " [not sent]");
    EXPECT_EQ(m_dialog->Parts().list.Text(kDirectories - 1), DirectoryName(kDirectories - 1) + " [not sent]");
    EXPECT_EQ(m_dialog->Parts().statusLine.get_text(), "Site: 2 of 20000 directories sent");
    for (const std::string& label : waiting) {
        EXPECT_TRUE(commands.at(label)->is_sensitive()) << label;
    }
    EXPECT_TRUE(m_messages.Messages().empty());
    EXPECT_EQ(m_harness.recorded.opened, 0);

    // Now the same shortcut opens the first directory not sent.
    SendKey(*m_dialog, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), DirectoryName(2));
    EXPECT_TRUE(WaitForPage(m_server.Url("/submit/2"))) << m_dialog->Parts().page.Browser().GetUri();
    EXPECT_TRUE(m_harness.WaitForFills(1));
}

TEST_F(StartupLoadTest, AProfileChosenWhileTheDatabaseIsReadDecidesTheMarksOfTheList) {
    WriteLargeDatabase();
    WriteProfiles();
    MakeWindow();
    ASSERT_FALSE(m_dialog->Parts().session.DatabaseReady());
    ASSERT_TRUE(m_harness.UserSelectsProfile("Other"));
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "Other");
    // The list is still empty: the line says what is awaited, not a count of nothing.
    EXPECT_EQ(m_dialog->Parts().statusLine.get_text(), "Loading the directory database\u2026");

    ASSERT_TRUE(WaitForDatabase());
    ASSERT_EQ(m_dialog->Parts().list.Count(), kDirectories);
    EXPECT_EQ(m_dialog->Parts().list.Text(0), DirectoryName(0) + " [not sent]");
    EXPECT_EQ(m_dialog->Parts().list.Text(5), DirectoryName(5) + " [sent]");
    EXPECT_EQ(m_dialog->Parts().statusLine.get_text(), "Other: 1 of 20000 directories sent");
    EXPECT_EQ(m_harness.recorded.opened, 0) << "no directory was chosen, so none was opened";
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(StartupLoadTest, ClosingBeforeTheDatabaseIsInKeepsTheProfiles) {
    WriteLargeDatabase();
    WriteProfiles();
    MakeWindow();
    ASSERT_FALSE(m_dialog->Parts().session.DatabaseReady());
    m_dialog->close();
    ASSERT_TRUE(PumpUntil([&] { return !m_dialog->get_visible(); }));
    m_dialog.reset();
    EXPECT_TRUE(m_harness.StateFileSays("Site", DirectoryName(1)));
    EXPECT_TRUE(m_harness.StateFileSays("Other", DirectoryName(5)));
    EXPECT_TRUE(m_messages.Messages().empty());

    // A window gone before its main loop ever ran waits for the read it started.
    const std::string before = StateFileBytes();
    MakeWindow();
    m_dialog.reset();
    EXPECT_TRUE(WaitUntilIdle());
    EXPECT_EQ(StateFileBytes(), before);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(StartupLoadTest, AStateFileMessageComesFirstAndTheDatabaseStillArrives) {
    // A folder where the state file should be: told once, while the window is built.
    std::filesystem::create_directory(m_data / "sv.dat");
    WriteLargeDatabase();
    MakeWindow();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_NE(m_messages.Messages()[0].text.find("will not be saved until that file can be read"), std::string::npos);
    ASSERT_TRUE(WaitForDatabase());
    EXPECT_EQ(m_dialog->Parts().list.Count(), kDirectories);
    EXPECT_EQ(m_messages.Messages().size(), 1u);
}

TEST_F(StartupLoadTest, ADamagedDatabaseGivesAnEmptyListAndUsableCommands) {
    WriteDatabase("<r><directory name='A' submiturl='x'>");
    WriteProfiles();
    MakeWindow();
    ASSERT_TRUE(WaitForDatabase());
    EXPECT_EQ(m_dialog->Parts().list.Count(), 0);
    EXPECT_EQ(m_dialog->Parts().statusLine.get_text(), "Site: 0 of 0 directories sent");
    EXPECT_TRUE(Commands().at("_Next Unsent Directory")->is_sensitive());
    EXPECT_TRUE(m_messages.Messages().empty());
}

// An exception on the reading thread ends the read, not the program: the
// outcome says the read failed and carries nothing read, and installing it
// tells the user as a failed load does and leaves the list empty.
TEST(DatabaseLoadThreadTest, AnExceptionWhileReadingEndsTheReadAsFailedWithNothingInstalled) {
    const std::function<DirectoryModel::ReadOutcome(const std::string&)> readers[] = {
        [](const std::string&) -> DirectoryModel::ReadOutcome { throw std::runtime_error("the disk went away"); },
        [](const std::string&) -> DirectoryModel::ReadOutcome { throw 7; },
    };
    for (const auto& reader : readers) {
        DatabaseLoadThread load(reader);
        load.Start("dirdata.xml");
        std::optional<DirectoryModel::ReadOutcome> read;
        load.WhenRead([&](DirectoryModel::ReadOutcome outcome) { read = std::move(outcome); });
        ASSERT_TRUE(PumpUntil([&] { return read.has_value(); }));
        EXPECT_EQ(read->status, DirectoryModel::ReadStatus::Failed);
        EXPECT_EQ(read->model, nullptr);

        RecordingUserMessages messages;
        CDirectoryDatabase database(messages);
        EXPECT_FALSE(database.Install(std::move(*read)));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, "exception on load");
        std::vector<std::string> names;
        database.GetDirectoryNames(names);
        EXPECT_TRUE(names.empty());
    }
}

} // namespace
} // namespace vantorel::test
