// The menus built from command rows: grouped by menu in the order the menus
// first appear, accelerators that run the action, and the rows that wait for
// the database handed back.
#include "support/GuiTestSupport.h"
#include "support/MenuBarActions.h"
#include "widgets/CommandMenu.h"

#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menubar.h>
#include <gtkmm/window.h>

namespace vantorel::test {
namespace {

TEST(CommandMenu, RowsOfOneMenuStayTogetherAndKeepTheirOrder) {
    std::vector<std::string> ran;
    const auto run = [&](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    // Two subsystems add to _Directories, with another menu between them.
    const CommandTable table{
        {"_File", "E_xit", "", false, run("exit")},
        {"_Directories", "_One", "<Control>1", true, run("one")},
        {"_Help", "_About", "", false, run("about")},
        {"_Directories", "_Two", "", true, run("two")},
    };
    Gtk::Window window;
    Gtk::MenuBar bar;
    window.add(bar);
    const std::vector<Gtk::Widget*> waiting = BuildCommandMenus(bar, window, table);
    window.show_all();

    const std::vector<std::pair<std::string, std::string>> expected{
        {"_File", "E_xit"}, {"_Directories", "_One"}, {"_Directories", "_Two"}, {"_Help", "_About"}};
    EXPECT_EQ(MenuBarItems(bar), expected);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(waiting[0])->get_label(), "_One");
    EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(waiting[1])->get_label(), "_Two");

    // An item runs its own action, from the menu and from its accelerator.
    ASSERT_TRUE(ChooseMenuItem(bar, "_Directories", "_Two"));
    ASSERT_TRUE(Activate(window));
    SendKey(window, GDK_KEY_1, GDK_CONTROL_MASK);
    WaitUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"two", "one"}));

    // An insensitive item cannot be chosen, nor reached by its accelerator.
    for (Gtk::Widget* item : waiting) {
        item->set_sensitive(false);
    }
    EXPECT_FALSE(ChooseMenuItem(bar, "_Directories", "_Two"));
    SendKey(window, GDK_KEY_1, GDK_CONTROL_MASK);
    WaitUntilIdle();
    EXPECT_EQ(ran.size(), 2u);
}

// A row with a toggle is a check item, off at first; the menu and its
// accelerator each turn it over, and the row hears each state.
TEST(CommandMenu, ACheckItemTellsItsStateEachTime) {
    std::vector<bool> heard;
    const CommandTable table{
        {"_Directories", "_Order", "<Control>o", true, {}, [&](bool active) { heard.push_back(active); }},
    };
    Gtk::Window window;
    Gtk::MenuBar bar;
    window.add(bar);
    const std::vector<Gtk::Widget*> waiting = BuildCommandMenus(bar, window, table);
    window.show_all();
    ASSERT_EQ(waiting.size(), 1u);
    auto* check = dynamic_cast<Gtk::CheckMenuItem*>(waiting[0]);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->get_active());
    ASSERT_TRUE(ChooseMenuItem(bar, "_Directories", "_Order"));
    EXPECT_TRUE(check->get_active());
    ASSERT_TRUE(Activate(window));
    SendKey(window, GDK_KEY_o, GDK_CONTROL_MASK);
    WaitUntilIdle();
    EXPECT_FALSE(check->get_active());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// A check item can start on (a setting kept from the last run); building the
// menu tells the row nothing, the user's change does.
TEST(CommandMenu, ACheckItemCanStartOnWithoutTellingIt) {
    std::vector<bool> heard;
    Command row{"_Settings", "_Schedule", "", false, {}, [&](bool active) { heard.push_back(active); }};
    row.active = true;
    Gtk::Window window;
    Gtk::MenuBar bar;
    window.add(bar);
    BuildCommandMenus(bar, window, {row});
    window.show_all();
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(ChooseMenuItem(bar, "_Settings", "_Schedule"));
    EXPECT_EQ(heard, (std::vector<bool>{false}));
}

} // namespace
} // namespace vantorel::test
