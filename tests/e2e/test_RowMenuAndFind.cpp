// The directory list as the user points at it, finds in it and marks in it:
// the row menu and the tooltip work out a directory's address without a
// word, finding never opens or changes the directory being worked on, and
// marks by hand follow the same rules as the list's own marks. The real
// window, real key presses and clicks, the demo site on 127.0.0.1.

#include "E2eFixture.h"

#include "automation/DirectoryListEntry.h"
#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"

#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menuitem.h>

#include <map>
#include <sstream>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;
using demo::kPlainDirectory;

// Long enough for the list to cut them off, so that their tooltips show.
const char kBrokenVariable[] = "Broken Variable Directory, whose name is far too long for the list to show whole";
const char kNoAddress[] = "No Address Directory, whose name is far too long for the list to show it whole";
const char kMailAddress[] = "Mail Address Directory, whose name is far too long for the list to show it whole";
const char kZeta[] = "Zeta Links";

class RowMenuAndFindTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        // The demo site's directories, then some that only a row menu meets.
        std::string xml = m_site.DirdataXml();
        const std::string extra =
            std::string("<directory name='") + kBrokenVariable + "' submiturl='" + m_site.Url("/plain?s=%sec%") +
            "' onsubmit='x'><variable name='%sec%'><cond category='Nowhere' value='n'/></variable></directory>" +
            "<directory name='" + kNoAddress + "' onsubmit='x'/>" + "<directory name='" + kMailAddress +
            "' submiturl='mailto:links@example.com' onsubmit='x'/>" + "<directory name='" + kZeta +
            "' submiturl='" + m_site.Url("/plain?zeta") + "' onsubmit='x'/>";
        xml.insert(xml.rfind("</r>"), extra);
        WriteDatabase(xml);
    }

    DirectoryListBox& List() { return m_dialog->Parts().list; }
    std::string Status() { return m_dialog->Parts().statusLine.get_text(); }

    // The row menu's items by their labels, and whether each can be chosen.
    std::map<std::string, bool> RowMenuItems() {
        std::map<std::string, bool> items;
        for (Gtk::Widget* child : m_dialog->Parts().directories.RowMenu().get_children()) {
            if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item != nullptr && !item->get_label().empty()) {
                items[item->get_label()] = item->is_sensitive();
            }
        }
        return items;
    }
    bool RowMenuShown() { return m_dialog->Parts().directories.RowMenu().get_visible(); }
    Gtk::Window& RowMenuWindow() { return *dynamic_cast<Gtk::Window*>(m_dialog->Parts().directories.RowMenu().get_toplevel()); }

    // The Menu key on the row the keyboard cursor is on.
    void OpenRowMenuFromKeyboard(int row) {
        List().grab_focus();
        List().Select(row);
        SendKey(*m_dialog, GDK_KEY_Menu);
        ASSERT_TRUE(PumpUntil([&] { return RowMenuShown(); }, 5s));
        ASSERT_EQ(m_dialog->Parts().directories.RowMenu().Row(), row);
    }
    void CloseRowMenu() {
        SendKey(RowMenuWindow(), GDK_KEY_Escape);
        ASSERT_TRUE(PumpUntil([&] { return !RowMenuShown(); }, 5s));
    }

    // Types text into the window as the keyboard does, the list having the focus.
    void Type(const std::string& text) {
        for (const char c : text) {
            SendKey(*m_dialog, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
        }
        WaitUntilIdle();
    }
    bool SearchShown() { return List().SearchShown(); }
    void FindZeta() {
        List().grab_focus();
        WaitUntilIdle();
        ASSERT_TRUE(List().has_focus());
        Type("Z");
        ASSERT_TRUE(SearchShown()) << "after Z";
        Type("et");
        ASSERT_TRUE(PumpUntil([&] { return SearchShown() && List().Selected() == IndexOf(kZeta); }, 5s))
            << List().Selected();
    }
    void LeaveFind() {
        SendKey(*m_dialog, GDK_KEY_Escape);
        ASSERT_TRUE(PumpUntil([&] { return !SearchShown(); }, 5s));
        WaitUntilIdle();
    }

    static std::string StateFile(const std::string& firstLine, const std::vector<CProfile>& profiles) {
        CProfileList list;
        for (const CProfile& profile : profiles) {
            list.AddProfile(profile);
        }
        std::ostringstream out;
        WriteStateStream(out, firstLine, list);
        return out.str();
    }
};

TEST_F(RowMenuAndFindTest, TheRowMenuAndTheTooltipWorkOutTheAddressWithoutAWord) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    struct Case {
        const char* directory;
        bool webAddress; // Open in Web Browser and Copy Submission Address can be chosen
        bool hostShown;  // the tooltip names the host
    };
    for (const Case& c : {Case{kBrokenVariable, true, true}, Case{kNoAddress, false, false},
                          Case{kMailAddress, false, false}, Case{kPlainDirectory, true, false}}) {
        SCOPED_TRACE(c.directory);
        const int row = IndexOf(c.directory);
        OpenRowMenuFromKeyboard(row);
        const std::map<std::string, bool> items = RowMenuItems();
        EXPECT_EQ(items.at("Open in _Web Browser"), c.webAddress);
        EXPECT_EQ(items.at("_Copy Submission Address"), c.webAddress);
        EXPECT_TRUE(items.at("_Open"));
        CloseRowMenu();
        const std::string tooltip = List().TooltipText(row);
        if (std::string(c.directory) != kPlainDirectory) {
            // The entry, its host when it is named, then its status.
            const std::string status = "\n" + m_dialog->Parts().report.StatusOfEntry(row);
            EXPECT_EQ(tooltip.rfind(List().Text(row), 0), 0u) << tooltip;
            EXPECT_EQ(tooltip != List().Text(row) + status, c.hostShown) << tooltip;
            if (c.hostShown) {
                EXPECT_EQ(tooltip, List().Text(row) + "\n127.0.0.1" + status);
            }
        }
    }
    // The copy of the broken directory's address is had silently too.
    OpenRowMenuFromKeyboard(IndexOf(kBrokenVariable));
    SendKey(RowMenuWindow(), GDK_KEY_c);
    ASSERT_TRUE(PumpUntil([&] { return !RowMenuShown(); }, 5s));
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), m_site.Url("/plain?s=%sec%"));
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;

    // Choosing the directory is where its messages come, as they always did.
    OpenRowMenuFromKeyboard(IndexOf(kBrokenVariable));
    SendKey(RowMenuWindow(), GDK_KEY_o);
    ASSERT_TRUE(PumpUntil([&] { return !m_messages.Messages().empty(); }, 5s));
    EXPECT_EQ(m_messages.Messages()[0], (ShownMessage{"error on variable", "%sec%", MessageIcon::None}));
    EXPECT_EQ(Session().CurrentDirectory(), kBrokenVariable);
}

TEST_F(RowMenuAndFindTest, FindingWithoutAProfileSaysNothing) {
    WriteFileBytes(m_data / "sv.dat", StateFile("", {AcmeProfile()}));
    ASSERT_TRUE(m_harness.Start(m_messages, m_clock, m_site.Url("/")));
    ASSERT_FALSE(Session().HaveProfile());
    ASSERT_TRUE(Activate(*m_dialog));
    FindZeta();          // a match
    Type("x");           // then a miss, which clears the selection
    EXPECT_EQ(List().Selected(), -1);
    LeaveFind();         // and Escape
    SendKey(*m_dialog, GDK_KEY_f, GDK_CONTROL_MASK); // Find… from its shortcut
    ASSERT_TRUE(PumpUntil([&] { return SearchShown(); }, 5s));
    Type("Zet");
    EXPECT_EQ(List().Selected(), IndexOf(kZeta));
    LeaveFind();
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
    EXPECT_EQ(m_harness.recorded.opened, 0);
}

TEST_F(RowMenuAndFindTest, AFindLeavesTheDirectoryWorkedOnUntilTheUserOpensWhatItFound) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    const int zeta = IndexOf(kZeta);
    ASSERT_LT(plain + 2, zeta);
    ChooseDirectory(kPlainDirectory);
    const int opened = m_harness.recorded.opened;

    // Found and left with Escape: nothing opened, Next Unsent goes on from Plain.
    FindZeta();
    LeaveFind();
    EXPECT_EQ(m_harness.recorded.opened, opened);
    EXPECT_EQ(Session().CurrentDirectory(), kPlainDirectory);
    SendKey(*m_dialog, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    const std::string next = DirectoryNameOfEntry(List().Text(plain + 1));
    EXPECT_EQ(Session().CurrentDirectory(), next);
    EXPECT_EQ(List().Selected(), plain + 1);

    // Found, then another profile chosen: the directory worked on is opened again for it.
    FindZeta();
    LeaveFind();
    const int before = m_harness.recorded.opened;
    UserSelectsProfile("bravo");
    EXPECT_EQ(m_harness.recorded.opened, before + 1);
    EXPECT_EQ(Session().CurrentDirectory(), next);
    EXPECT_EQ(List().Selected(), plain + 1);

    // A miss clears the selection; Next Unsent still goes on from the directory worked on.
    List().grab_focus();
    Type("Zetx");
    EXPECT_EQ(List().Selected(), -1);
    LeaveFind();
    SendKey(*m_dialog, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    EXPECT_EQ(List().Selected(), plain + 2);

    // Found and opened with Return: now Next Unsent goes on from there.
    FindZeta();
    SendKey(*m_dialog, GDK_KEY_Return);
    ASSERT_TRUE(PumpUntil([&] { return Session().CurrentDirectory() == kZeta; }, 5s));
    SendKey(*m_dialog, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    EXPECT_EQ(List().Selected(), zeta + 1 < List().Count() ? zeta + 1 : 0);
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

TEST_F(RowMenuAndFindTest, MarksByHandForAProfileTheStateFileNamesButDoesNotHold) {
    WriteFileBytes(m_data / "sv.dat", StateFile("ghost", {AcmeProfile(), BravoProfile()}));
    ASSERT_TRUE(m_harness.Start(m_messages, m_clock, m_site.Url("/")));
    ASSERT_TRUE(Session().HaveProfile());
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    EXPECT_EQ(List().Text(plain), std::string(kPlainDirectory) + " [not sent]");
    // No stored profile to keep a mark in: neither mark can be chosen.
    OpenRowMenuFromKeyboard(plain);
    EXPECT_FALSE(RowMenuItems().at("Mark as _Sent"));
    EXPECT_FALSE(RowMenuItems().at("Mark as _Not Sent"));
    SendKey(RowMenuWindow(), GDK_KEY_s);
    WaitUntilIdle();
    if (RowMenuShown()) {
        CloseRowMenu();
    }
    EXPECT_EQ(List().Text(plain), std::string(kPlainDirectory) + " [not sent]");
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

TEST_F(RowMenuAndFindTest, SkipForThisProfileFromTheRowMenuIsKeptAndNextUnsentPassesOverIt) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    const std::string before = Status();
    OpenRowMenuFromKeyboard(plain);
    EXPECT_TRUE(RowMenuItems().at("S_kip for This Profile"));
    EXPECT_FALSE(RowMenuItems().at("_Don't Skip"));
    SendKey(RowMenuWindow(), GDK_KEY_k);
    ASSERT_TRUE(PumpUntil([&] { return Session().IsSkipped(plain); }, 5s));
    EXPECT_EQ(List().Text(plain), std::string(kPlainDirectory) + " [not sent]") << "the entry keeps its text";
    EXPECT_NE(Status().find(", 1 skipped"), std::string::npos) << Status();
    EXPECT_NE(List().TooltipText(plain).find("skipped"), std::string::npos) << List().TooltipText(plain);
    EXPECT_NE(ReadFileBytes(m_data / "profiles.ini").find(std::string("skip=") + kPlainDirectory), std::string::npos)
        << ReadFileBytes(m_data / "profiles.ini");
    EXPECT_EQ(m_harness.recorded.opened, 0) << "skipping opens nothing";

    // Next Unsent from the entry before it goes past it.
    List().Select(plain - 1 >= 0 ? plain - 1 : 0);
    SendKey(*m_dialog, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    EXPECT_NE(Session().CurrentDirectory(), kPlainDirectory);

    // And back: the row menu now offers Don't Skip only.
    OpenRowMenuFromKeyboard(plain);
    EXPECT_FALSE(RowMenuItems().at("S_kip for This Profile"));
    EXPECT_TRUE(RowMenuItems().at("_Don't Skip"));
    SendKey(RowMenuWindow(), GDK_KEY_d);
    ASSERT_TRUE(PumpUntil([&] { return !Session().IsSkipped(plain); }, 5s));
    EXPECT_EQ(Status().find("skipped"), std::string::npos) << Status();
    EXPECT_EQ(ReadFileBytes(m_data / "profiles.ini").find(kPlainDirectory), std::string::npos);
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

TEST_F(RowMenuAndFindTest, NotSentByHandTakesTheMarkFromEveryProfileOfTheName) {
    CProfile first = SampleProfile("Site");
    CProfile second = SampleProfile("Site");
    second.m_sentDirectories.insert(kPlainDirectory);
    WriteFileBytes(m_data / "sv.dat", StateFile("Site", {first, second}));
    ASSERT_TRUE(m_harness.Start(m_messages, m_clock, m_site.Url("/")));
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    ASSERT_EQ(List().Text(plain), std::string(kPlainDirectory) + " [sent]");
    OpenRowMenuFromKeyboard(plain);
    EXPECT_TRUE(RowMenuItems().at("Mark as _Not Sent"));
    SendKey(RowMenuWindow(), GDK_KEY_n);
    ASSERT_TRUE(PumpUntil([&] { return List().Text(plain) == std::string(kPlainDirectory) + " [not sent]"; }, 5s));
    EXPECT_EQ(StateFileBytes().find(kPlainDirectory), std::string::npos) << StateFileBytes();
    // And sent again: the first profile of the name holds it, as an automatic mark would.
    OpenRowMenuFromKeyboard(plain);
    SendKey(RowMenuWindow(), GDK_KEY_s);
    ASSERT_TRUE(PumpUntil([&] { return List().Text(plain) == std::string(kPlainDirectory) + " [sent]"; }, 5s));
    EXPECT_EQ(StateFileBytes(), StateFile("Site", {[&] {
                                              CProfile marked = first;
                                              marked.m_sentDirectories.insert(kPlainDirectory);
                                              return marked;
                                          }(),
                                          SampleProfile("Site")}));
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

TEST_F(RowMenuAndFindTest, CtrlGAndShiftCtrlGGoThroughTheMatches) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    List().grab_focus();
    WaitUntilIdle();
    Type("Directory");
    const int first = List().Selected();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(SearchShown());
    const auto press = [&](guint key, GdkModifierType mods) {
        SendKey(*m_dialog, key, mods);
        WaitUntilIdle();
        return List().Selected();
    };
    const int second = press(GDK_KEY_g, GDK_CONTROL_MASK);
    const int third = press(GDK_KEY_g, GDK_CONTROL_MASK);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    for (const int row : {second, third}) {
        EXPECT_TRUE(DirectoryListBox::FindMatches("Directory", List().Text(row))) << List().Text(row);
    }
    EXPECT_EQ(press(GDK_KEY_G, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)), second);
    EXPECT_EQ(press(GDK_KEY_G, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)), first);
    LeaveFind();
    EXPECT_EQ(m_harness.recorded.opened, 0);
    EXPECT_EQ(Session().CurrentDirectory(), "");
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

} // namespace
} // namespace vantorel::test
