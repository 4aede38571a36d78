// Working through the list from the keyboard: the next unsent directory, the
// list's find, the status line's counts and the row menu's marks by hand, on
// the real window against the demo site.

#include "E2eFixture.h"

#include "automation/DirectoryListEntry.h"
#include "support/MenuBarActions.h"
#include "support/GuiTestSupport.h"
#include "support/ProfileDialogActions.h"

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/entry.h>

#include <tuple>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;
using demo::kCafeDirectory;
using demo::kPlainDirectory;

class DirectoryLoopTest : public E2eTest {
protected:
    DirectoryListBox& List() { return m_dialog->Parts().list; }
    int Count() { return List().Count(); }
    std::string Status() { return m_dialog->Parts().statusLine.get_text(); }
    std::string Progress(const std::string& profile, int sent) {
        return profile + ": " + std::to_string(sent) + " of " + std::to_string(Count()) + " directories sent";
    }
    // The user presses the next unsent directory's shortcut.
    void PressNextUnsent() { SendKey(*m_dialog, GDK_KEY_Page_Down, GDK_CONTROL_MASK); }
    // Marks an entry sent through the session, as the row menu does.
    void MarkByHand(int index) { EXPECT_TRUE(m_dialog->Parts().session.MarkSentByHand(index, List().Selected())) << index; }

    // The list's interactive search window while it is shown.
    Gtk::Window* SearchPopup() { return List().SearchWindow(); }
    void TypeInto(Gtk::Window& window, const std::string& text) {
        for (const char c : text) {
            SendKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
        }
    }
    Gtk::Window& RowMenuWindow() { return *dynamic_cast<Gtk::Window*>(m_dialog->Parts().directories.RowMenu().get_toplevel()); }
    bool RowMenuShown() { return m_dialog->Parts().directories.RowMenu().get_visible(); }
};

TEST_F(DirectoryLoopTest, NextUnsentFromNothingFromTheMiddleAndRoundTheEnd) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    ASSERT_GE(Count(), 5);
    EXPECT_EQ(Status(), Progress("acme", 0));

    // No selection: the first entry, opened as a click opens it.
    PressNextUnsent();
    EXPECT_EQ(List().Selected(), 0);
    EXPECT_EQ(m_harness.recorded.opened, 1);
    EXPECT_EQ(Session().CurrentDirectory(), DirectoryNameOfEntry(List().Text(0)));
    ASSERT_TRUE(WaitForFills(1));

    // From the middle, past the sent ones.
    MarkByHand(3);
    MarkByHand(4);
    List().Select(2);
    PressNextUnsent();
    EXPECT_EQ(List().Selected(), 5 < Count() ? 5 : 0);
    EXPECT_EQ(m_harness.recorded.opened, 2);

    // Round the end: the last entry sent, the first not.
    MarkByHand(Count() - 1);
    List().Select(Count() - 2);
    PressNextUnsent();
    EXPECT_EQ(List().Selected(), 0);
    EXPECT_EQ(m_harness.recorded.opened, 3);
    EXPECT_EQ(Status(), Progress("acme", 3));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(DirectoryLoopTest, EverythingSentSaysSoAndChangesNothing) {
    StartWindow();
    for (int i = 0; i < Count(); ++i) {
        MarkByHand(i);
    }
    EXPECT_EQ(Status(), Progress("acme", Count()));
    List().Select(1);
    const std::string before = m_dialog->Parts().page.Browser().GetUri();
    ASSERT_TRUE(Activate(*m_dialog));
    PressNextUnsent();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Every directory is marked sent for acme.");
    EXPECT_EQ(List().Selected(), 1);
    EXPECT_EQ(m_harness.recorded.opened, 0);
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), before);
}

TEST_F(DirectoryLoopTest, SkippedDirectoriesArePassedOverCountedAndNamedInTheTooltip) {
    StartWindow();
    ASSERT_GE(Count(), 3);
    const std::string entry1 = List().Text(1);
    EXPECT_TRUE(m_dialog->Parts().session.SetSkipped(1, true, 0));
    EXPECT_EQ(Status(), Progress("acme", 0) + ", 1 skipped");
    EXPECT_EQ(List().Text(1), entry1); // the entry's text stays
    EXPECT_EQ(List().Selected(), 0);
    // Its whole text (and its host, when the list cuts the text off), then "skipped".
    const std::string tip = List().TooltipText(1);
    EXPECT_EQ(tip.rfind(entry1 + "\n", 0), 0u) << tip;
    EXPECT_EQ(tip.substr(tip.size() - 8), "\nskipped") << tip;
    EXPECT_EQ(List().TooltipText(0).find("skipped"), std::string::npos);

    // From the first entry, the next unsent one is the third.
    PressNextUnsent();
    EXPECT_EQ(List().Selected(), 2);
    EXPECT_EQ(m_harness.recorded.opened, 1);
    EXPECT_NE(ReadFileBytes(m_data / "profiles.ini").find("skip="), std::string::npos);

    EXPECT_TRUE(m_dialog->Parts().session.SetSkipped(1, false, 2));
    EXPECT_EQ(Status(), Progress("acme", 0));
    EXPECT_EQ(List().TooltipText(1).find("skipped"), std::string::npos);
}

TEST_F(DirectoryLoopTest, WithoutAProfileTheAnswerIsAClicksAnswer) {
    WriteFileBytes(m_data / "sv.dat", "\n0\n");
    ASSERT_TRUE(m_harness.Start(m_messages, m_clock, m_site.Url("/")));
    ASSERT_FALSE(Session().HaveProfile());
    EXPECT_EQ(Status(), "No profile: " + std::to_string(Count()) +
                            " directories listed. Create a profile in Settings, Manage Profiles.");
    ASSERT_TRUE(Activate(*m_dialog));
    PressNextUnsent();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0],
              (ShownMessage{"Please create a profile first!", "Error", MessageIcon::Warning}));
    EXPECT_EQ(List().Selected(), -1);
    EXPECT_EQ(m_harness.recorded.opened, 0);
}

TEST_F(DirectoryLoopTest, ProfileChangeCountsAndNextUnsentFollowTheProfile) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    MarkByHand(0);
    EXPECT_EQ(Status(), Progress("acme", 1));
    List().Select(-1);
    UserSelectsProfile("bravo");
    EXPECT_EQ(Status(), Progress("bravo", 0));
    // Sent for acme, not for bravo.
    PressNextUnsent();
    EXPECT_EQ(List().Selected(), 0);
    EXPECT_EQ(Session().CurrentProfile().m_strName, "bravo");
    UserSelectsProfile("acme");
    EXPECT_EQ(Status(), Progress("acme", 1));
    PressNextUnsent();
    EXPECT_EQ(List().Selected(), 1);

    // Manage Profiles closes with acme removed: bravo is current, the count is its own.
    int managers = 0;
    DialogResponder responder([&](Gtk::Dialog& manager) {
        ++managers;
        ASSERT_TRUE(SelectListEntry(manager, "acme"));
        ClickButton(manager, "_Remove");
        manager.response(Gtk::RESPONSE_DELETE_EVENT);
    });
    ASSERT_TRUE(ChooseMenuItem(*FindMenuBar(*m_dialog), "_Settings", "Manage Profiles"));
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(Session().CurrentProfile().m_strName, "bravo");
    EXPECT_EQ(Status(), Progress("bravo", 0));
}

// The loop from the keyboard: next unsent, the form filled, sent, checked,
// marked, counted.
TEST_F(DirectoryLoopTest, TheWholeLoopFromTheKeyboard) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    List().Select(plain - 1); // none for the first entry
    const int fillsBefore = FinishedFillCount();
    PressNextUnsent();
    ASSERT_EQ(Session().CurrentDirectory(), kPlainDirectory);
    ASSERT_TRUE(WaitForFills(fillsBefore + 1));
    SubmitAndWaitForAnswer();
    m_clock.Advance(3001);
    ASSERT_TRUE(PumpUntil([&] { return FinishedCheckCount() == 1; }));
    EXPECT_EQ(EntryOf(kPlainDirectory), std::string(kPlainDirectory) + " [sent]");
    EXPECT_EQ(Status(), Progress("acme", 1));
    // The next press goes on after it.
    PressNextUnsent();
    EXPECT_EQ(List().Selected(), plain + 1 < Count() ? plain + 1 : 0);
}

TEST_F(DirectoryLoopTest, FindIgnoresCaseAndAccentsAndOpensOnlyWhenActivated) {
    for (const auto& [text, entry, matches] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"cafe", "Demo Caf\xC3\xA9 Directory [sent]", true},
             {"CAF\xC3\x89", "Demo Cafe Directory", true},
             {"e\xCC\x81", "Caf\xC3\xA9", true},             // a combining accent in the search text
             {"sent", "Demo Plain Directory [sent]", false}, // the mark is not part of the name
             {"plain", "Demo Plain Directory [not sent]", true},
             {"zzz", "Demo Plain Directory", false},
         }) {
        EXPECT_EQ(DirectoryListBox::FindMatches(text, entry), matches) << text << " in " << entry;
    }

    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    const int cafe = IndexOf(kCafeDirectory);
    List().grab_focus();
    // Typing in the list opens its search.
    TypeInto(*m_dialog, "C");
    Gtk::Window* popup = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (popup = SearchPopup()) != nullptr; }, 5s));
    TypeInto(*popup, "AFE");
    EXPECT_EQ(List().GetCursorRow(), cafe);
    EXPECT_EQ(List().Selected(), cafe);
    // Finding alone opens nothing.
    EXPECT_EQ(m_harness.recorded.opened, 0);
    EXPECT_EQ(Session().CurrentDirectory(), "");

    // Return opens the row found, as a click would.
    SendKey(*popup, GDK_KEY_Return);
    ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.opened == 1; }, 5s));
    EXPECT_EQ(Session().CurrentDirectory(), kCafeDirectory);
    EXPECT_EQ(List().Selected(), cafe);
    ASSERT_TRUE(WaitForFills(1));
    const std::size_t requests = m_site.TotalRequestCount();

    // Ctrl+F, a text found in several names, the next and the previous match.
    SendKey(*m_dialog, GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(PumpUntil([&] { return (popup = SearchPopup()) != nullptr; }, 5s));
    TypeInto(*popup, "directory");
    ASSERT_TRUE(PumpUntil([&] { return List().GetCursorRow() >= 0; }, 5s));
    const int first = List().GetCursorRow();
    SendKey(*popup, GDK_KEY_Down);
    const int second = List().GetCursorRow();
    EXPECT_GT(second, first);
    SendKey(*popup, GDK_KEY_Up);
    EXPECT_EQ(List().GetCursorRow(), first);
    // No match: the cursor stays where it was.
    TypeInto(*popup, "zzz");
    EXPECT_EQ(List().GetCursorRow(), first);
    SendKey(*popup, GDK_KEY_Escape);
    ASSERT_TRUE(PumpUntil([&] { return SearchPopup() == nullptr; }, 5s));
    PumpFor(200ms);
    EXPECT_EQ(m_harness.recorded.opened, 1);
    EXPECT_EQ(Session().CurrentDirectory(), kCafeDirectory);
    EXPECT_EQ(m_site.TotalRequestCount(), requests) << "finding loaded a page";

    // Back in the list, Return opens the row the search left selected.
    List().grab_focus();
    SendKey(*m_dialog, GDK_KEY_Return);
    ASSERT_TRUE(PumpUntil([&] { return m_harness.recorded.opened == 2; }, 5s));
    EXPECT_EQ(Session().CurrentDirectory(), DirectoryNameOfEntry(List().Text(first)));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(DirectoryLoopTest, MarksByHandFromTheRowMenuAreKeptAtOnceAndSurviveARestart) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    List().grab_focus();
    List().Select(plain);
    // Shift+F10 opens the row's menu; its mnemonic S marks the row sent.
    SendKey(*m_dialog, GDK_KEY_F10, GDK_SHIFT_MASK);
    ASSERT_TRUE(PumpUntil([&] { return RowMenuShown(); }, 5s));
    EXPECT_EQ(m_dialog->Parts().directories.RowMenu().Row(), plain);
    SendKey(RowMenuWindow(), GDK_KEY_s);
    ASSERT_TRUE(PumpUntil([&] { return EntryOf(kPlainDirectory) == std::string(kPlainDirectory) + " [sent]"; }, 5s));
    EXPECT_TRUE(StateFileSays("acme", kPlainDirectory));
    EXPECT_FALSE(StateFileSays("bravo", kPlainDirectory));
    EXPECT_EQ(List().Selected(), plain) << "the selection stays";
    EXPECT_EQ(Status(), Progress("acme", 1));
    EXPECT_EQ(m_harness.recorded.opened, 0) << "marking opens nothing";

    // A restart shows the mark.
    m_dialog.reset();
    ASSERT_TRUE(m_harness.Start(m_messages, m_clock, m_site.Url("/")));
    EXPECT_EQ(EntryOf(kPlainDirectory), std::string(kPlainDirectory) + " [sent]");
    EXPECT_EQ(Status(), Progress("acme", 1));

    // The Menu key, then N: not sent again.
    ASSERT_TRUE(Activate(*m_dialog));
    List().grab_focus();
    List().Select(plain);
    SendKey(*m_dialog, GDK_KEY_Menu);
    ASSERT_TRUE(PumpUntil([&] { return RowMenuShown(); }, 5s));
    SendKey(RowMenuWindow(), GDK_KEY_n);
    ASSERT_TRUE(
        PumpUntil([&] { return EntryOf(kPlainDirectory) == std::string(kPlainDirectory) + " [not sent]"; }, 5s));
    EXPECT_FALSE(StateFileSays("acme", kPlainDirectory));
    EXPECT_EQ(Status(), Progress("acme", 0));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(DirectoryLoopTest, RowMenuOpenCopyAndTheCutOffEntrysTooltip) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    List().grab_focus();
    List().Select(plain);
    SendKey(*m_dialog, GDK_KEY_Menu);
    ASSERT_TRUE(PumpUntil([&] { return RowMenuShown(); }, 5s));
    SendKey(RowMenuWindow(), GDK_KEY_c);
    ASSERT_TRUE(PumpUntil([&] { return !RowMenuShown(); }, 5s));
    const std::string address = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_EQ(address, m_dialog->Parts().session.SubmissionAddress(plain));
    EXPECT_EQ(address.rfind(m_site.Url("/"), 0), 0u) << address;

    SendKey(*m_dialog, GDK_KEY_Menu);
    ASSERT_TRUE(PumpUntil([&] { return RowMenuShown(); }, 5s));
    SendKey(RowMenuWindow(), GDK_KEY_o);
    EXPECT_TRUE(PumpUntil([&] { return Session().CurrentDirectory() == kPlainDirectory; }, 5s));
    EXPECT_TRUE(WaitForFills(1));

    // The 220-pixel list cuts the longest entry off; its tooltip tells all.
    int longest = 0;
    for (int i = 0; i < Count(); ++i) {
        if (List().Text(i).size() > List().Text(longest).size()) {
            longest = i;
        }
    }
    EXPECT_EQ(List().TooltipText(longest), List().Text(longest) + "\n127.0.0.1\n" +
                                               m_dialog->Parts().report.StatusOfEntry(longest));
    EXPECT_EQ(List().TooltipText(Count()), "");
}

TEST_F(DirectoryLoopTest, CountsFollowADatabaseUpdateAndTheNewControlsAreNamed) {
    StartWindow();
    // The status line adds its height below: the client area keeps the template's size.
    // The window's default height holds the menu bar and the client area as
    // before, and the status line besides.
    Gtk::Widget* area = List().get_parent()->get_parent();
    auto* frame = dynamic_cast<Gtk::Box*>(m_dialog->get_child());
    ASSERT_NE(frame, nullptr);
    Gtk::Widget* menuBarWidget = frame->get_children().front();
    EXPECT_TRUE(PumpUntil(
        [&] {
            return area->get_allocated_width() == 927 &&
                   menuBarWidget->get_allocated_height() + area->get_allocated_height() == 645;
        },
        5s))
        << area->get_allocated_width() << "x" << area->get_allocated_height();
    EXPECT_GT(m_dialog->Parts().statusLine.get_allocated_height(), 0);
    MarkByHand(IndexOf(kPlainDirectory));
    EXPECT_EQ(Status(), Progress("acme", 1));
    // The database now lists only two directories, one of them sent.
    WriteDatabase("<r><directory name='" + std::string(kPlainDirectory) + "' submiturl='" + m_site.Url("/plain") +
                  "'/><directory name='Other' submiturl='" + m_site.Url("/other") + "'/></r>");
    m_dialog->Parts().session.OnDatabaseReplaced();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Status(), "acme: 1 of 2 directories sent");

    AtkObject* status = m_dialog->Parts().statusLine.get_accessible()->gobj();
    EXPECT_STREQ(atk_object_get_name(status), "Progress");
    EXPECT_EQ(atk_object_get_role(status), ATK_ROLE_STATUSBAR);
    EXPECT_STREQ(atk_object_get_name(m_dialog->Parts().directories.RowMenu().get_accessible()->gobj()), "Directory actions");

    // The Directories menu shows the new commands with their shortcuts.
    auto* menuBar = dynamic_cast<Gtk::MenuBar*>(frame->get_children().front());
    ASSERT_NE(menuBar, nullptr);
    std::vector<std::tuple<std::string, guint, Gdk::ModifierType>> commands;
    for (Gtk::Widget* top : menuBar->get_children()) {
        auto* menu = dynamic_cast<Gtk::MenuItem*>(top);
        if (menu == nullptr || menu->get_label() != "_Directories") {
            continue;
        }
        for (Gtk::Widget* child : menu->get_submenu()->get_children()) {
            auto* item = dynamic_cast<Gtk::MenuItem*>(child);
            auto* label = item == nullptr ? nullptr : dynamic_cast<Gtk::AccelLabel*>(item->get_child());
            ASSERT_NE(label, nullptr);
            // The shortcut the label shows: the one its item's accelerator closure has.
            GClosure* closure = nullptr;
            g_object_get(label->gobj(), "accel-closure", &closure, nullptr);
            ASSERT_NE(closure, nullptr) << item->get_label();
            GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
            const GtkAccelKey* key =
                group == nullptr
                    ? nullptr
                    : gtk_accel_group_find(
                          group, [](GtkAccelKey*, GClosure* c, gpointer data) -> gboolean { return c == data; },
                          closure);
            g_closure_unref(closure);
            ASSERT_NE(key, nullptr) << item->get_label();
            commands.emplace_back(item->get_label(), key->accel_key, static_cast<Gdk::ModifierType>(key->accel_mods));
        }
    }
    const std::vector<std::tuple<std::string, guint, Gdk::ModifierType>> expected = {
        {"_Next Unsent Directory", GDK_KEY_Page_Down, Gdk::CONTROL_MASK},
        {"_Find…", GDK_KEY_f, Gdk::CONTROL_MASK},
        {"_Check Submission Pages…", GDK_KEY_k, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"Check _Listings…", GDK_KEY_l, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"_Stop Listing Checks", GDK_KEY_period, Gdk::CONTROL_MASK},
        {"_History", GDK_KEY_h, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"Stat_us", GDK_KEY_s, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"Re_port…", GDK_KEY_r, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"_Order Next Unsent by Acceptance Rate", GDK_KEY_o, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"_Add Directory…", GDK_KEY_a, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"Learn _This Form", GDK_KEY_t, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"_Edit Own Directory…", GDK_KEY_e, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"_Remove Own Directory", GDK_KEY_Delete, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
        {"_Import Directories…", GDK_KEY_i, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK},
    };
    EXPECT_EQ(commands, expected);
}

} // namespace
} // namespace vantorel::test
