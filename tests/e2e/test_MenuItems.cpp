// Every command of the menu bar chosen as the user chooses it, on the real
// window against the demo site: the menu opened in the bar and the item
// activated through it, each with what the user then sees. A command added to
// the menus needs its row here: the walk over the menu bar fails without one.

#include "E2eFixture.h"
#include "support/MenuBarActions.h"

#include "automation/DirectoryListEntry.h"
#include "support/GuiTestSupport.h"

#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

// Declared ahead so that the type of MenuCase's effect can name MenuItemTest before the class is
// defined.
class MenuItemTest;

// One menu command: where it is, and what choosing it does. The effect gets
// the choice as `choose` and calls it itself, so that it can prepare for a
// dialog first.
struct MenuCase {
    // Menu and item labels as written, underscores and ellipsis included; the walk test compares
    // these exact strings against what MenuBarItems reports.
    const char* menu;
    const char* item;
    // The effect decides when the item is chosen by calling `choose`; if it never calls it, the
    // test body's `chosen` stays false and the case fails.
    std::function<void(MenuItemTest&, const std::function<void()>& choose)> effect;
};

// GoogleTest calls this to print the parameter in failure output, so a failing case reads as
// "_File > E_xit" instead of a byte dump of the struct.
void PrintTo(const MenuCase& menuCase, std::ostream* out) {
    *out << menuCase.menu << " > " << menuCase.item;
}

class MenuItemTest : public E2eTest, public ::testing::WithParamInterface<MenuCase> {
public:
    // Several effects point the application at demo pages with setenv; these variables are removed
    // after each case so that a later case in the same process does not inherit them.
    void TearDown() override {
        E2eTest::TearDown();
        for (const char* name : {"VANTOREL_UPDATE_URL", "VANTOREL_USER_GUIDE_URL", "VANTOREL_SUPPORT_URL"}) {
            ::unsetenv(name);
        }
    }

    // These forwarders exist because the effects are lambdas outside the class, and they need the
    // fixture's window, site, messages and data folder.
    CMainDialog& Window() { return *m_dialog; }
    demo::DemoSite& Site() { return m_site; }
    RecordingUserMessages& Messages() { return m_messages; }
    bool WaitForAddressOf(const std::string& address) { return WaitForAddress(address); }
    std::string StateFile() const { return StateFileBytes(); }
    std::filesystem::path DataFolder() const { return m_data.Path(); }

    // Answers the one modal dialog the command shows with `response`; the
    // dialog's title, for the effect to check.
    std::string TitleOfTheDialogShownBy(const std::function<void()>& choose, int response) {
        // Filled inside the responder's callback, while the dialog is still alive, because the
        // dialog may be gone once `choose` returns.
        std::string title;
        // The responder is in place before `choose` runs, so it can answer the modal dialog that
        // the command opens; without it the modal loop would not return.
        DialogResponder responder([&](Gtk::Dialog& dialog) {
            title = dialog.get_title();
            dialog.response(response);
        });
        choose();
        // Exactly one dialog is expected: zero means the command showed none, and two means it
        // opened a second one that this helper also answered.
        EXPECT_EQ(responder.HandledCount(), 1) << "one modal dialog";
        return title;
    }
};

// A shown top-level window with this title, or nullptr.
Gtk::Window* ShownWindowTitled(const std::string& title) {
    // Returns the first visible top-level window whose title matches exactly; a hidden window with
    // that title is passed over.
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible() && window->get_title() == title) {
            return window;
        }
    }
    return nullptr;
}

// The text field of a shown pop-up (the list's search), or nullptr.
Gtk::Entry* ShownSearchField() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        // Only visible pop-up windows are searched, so entries in ordinary windows such as dialogs
        // are never returned.
        if (window->get_window_type() != Gtk::WINDOW_POPUP || !window->get_visible()) {
            continue;
        }
        // Depth-first walk with an explicit stack. Children are pushed in order, so the last child
        // is examined first, and the first Entry reached is the one returned.
        std::vector<Gtk::Widget*> stack{window};
        while (!stack.empty()) {
            Gtk::Widget* widget = stack.back();
            stack.pop_back();
            if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
                return entry;
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
                for (Gtk::Widget* child : container->get_children()) {
                    stack.push_back(child);
                }
            }
        }
    }
    return nullptr;
}

const std::vector<MenuCase>& MenuCases() {
    // Static, so the instantiation and the walk test read the same vector, built once on first
    // use.
    static const std::vector<MenuCase> cases = {
        {"_File", "E_xit",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // The state file is deleted first, so the check below can only pass if the exit path
             // writes it anew.
             std::filesystem::remove(t.DataFolder() / "sv.dat");
             choose();
             EXPECT_FALSE(t.Window().get_visible());
             // Only the first five bytes are compared: the profile name "acme" followed by a
             // newline.
             EXPECT_EQ(t.StateFile().substr(0, 5), "acme\n") << "the state file is written on the way out";
         }},
        {"_Settings", "Manage Profiles",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // A delete-event response closes the manager the way the window's close button would.
             EXPECT_EQ(t.TitleOfTheDialogShownBy(choose, Gtk::RESPONSE_DELETE_EVENT), "Profile Manager");
         }},
        {"_Settings", "_Import Profiles…",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             EXPECT_EQ(t.TitleOfTheDialogShownBy(choose, Gtk::RESPONSE_CANCEL), "Import Profiles");
             EXPECT_TRUE(t.Messages().Messages().empty());
         }},
        {"_Settings", "_Export Profiles…",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             EXPECT_EQ(t.TitleOfTheDialogShownBy(choose, Gtk::RESPONSE_CANCEL), "Export Profiles");
             EXPECT_TRUE(t.Messages().Messages().empty());
         }},
        {"_Settings", "Update Directory Database",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             ::setenv("VANTOREL_UPDATE_URL", t.Site().Url("/dirdata.xml").c_str(), 1);
             // A real page is loaded first, so that the wait for about:blank afterwards shows the
             // update cleared the browser and did not merely leave it at its start.
             t.Window().Parts().page.Browser().Navigate(t.Site().Url("/twoforms/submit.html"));
             ASSERT_TRUE(t.WaitForAddressOf(t.Site().Url("/twoforms/submit.html")));
             choose();
             EXPECT_EQ(t.Messages().Messages(),
                       (std::vector<ShownMessage>{{"Update successful", "Update", MessageIcon::None}}));
             EXPECT_TRUE(t.WaitForAddressOf("about:blank"));
         }},
        {"_Directories", "_Next Unsent Directory",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             choose();
             // The first row of the list is the one expected to be selected, and the session's
             // current directory is the name parsed from that row's text.
             EXPECT_EQ(t.Window().Parts().list.Selected(), 0);
             EXPECT_EQ(t.Window().Parts().session.CurrentDirectory(),
                       DirectoryNameOfEntry(t.Window().Parts().list.Text(0)));
             // The directory is only queued for filling at this point; a pending fill is what the
             // command leaves behind.
             EXPECT_TRUE(t.Window().Parts().session.FillPending());
         }},
        {"_Directories", "_Find…",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // The window is activated before choosing; the check then waits up to 10 seconds for
             // any visible pop-up that holds an entry.
             ASSERT_TRUE(Activate(t.Window()));
             choose();
             EXPECT_TRUE(PumpUntil([] { return ShownSearchField() != nullptr; }, 10s))
                 << "the list's search field did not open";
             // Focus is expected to stay on the list, not move into the pop-up's entry.
             EXPECT_TRUE(t.Window().Parts().list.has_focus());
         }},
        {"_Directories", "_Check Submission Pages…",
         [](MenuItemTest&, const std::function<void()>& choose) {
             // The progress dialog runs until every page of the demo site is checked.
             choose();
             EXPECT_TRUE(PumpUntil([] { return ShownWindowTitled("Submission Page Check") != nullptr; }))
                 << "no results window";
         }},
        {"_Directories", "Check _Listings…",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // Nothing is sent for the profile yet, so there is nothing to look for:
             // the window's messages say so, where the options dialog would otherwise come.
             DialogResponder responder([](Gtk::Dialog& dialog) { dialog.response(Gtk::RESPONSE_OK); });
             // The count is taken before choosing, so the check below demands exactly one new
             // message.
             const std::size_t before = t.Messages().Messages().size();
             choose();
             EXPECT_EQ(responder.HandledCount(), 0) << "no options dialog";
             ASSERT_EQ(t.Messages().Messages().size(), before + 1);
             const ShownMessage& told = t.Messages().Messages().back();
             // rfind with start position 0 only matches at the start, so this is a prefix test on
             // the message text.
             EXPECT_EQ(told.text.rfind("No directory to check\n\n", 0), 0u) << told.text;
             EXPECT_EQ(told.caption, "Check Listings");
             EXPECT_EQ(told.icon, MessageIcon::Information);
         }},
        {"_Directories", "_History",
         [](MenuItemTest&, const std::function<void()>& choose) {
             choose();
             EXPECT_TRUE(PumpUntil([] { return ShownWindowTitled("Submission History") != nullptr; }));
         }},
        {"_Directories", "Stat_us",
         [](MenuItemTest&, const std::function<void()>& choose) {
             choose();
             EXPECT_TRUE(PumpUntil([] { return ShownWindowTitled("Status: acme") != nullptr; }));
         }},
        {"_Directories", "Re_port…",
         [](MenuItemTest&, const std::function<void()>& choose) {
             choose();
             EXPECT_TRUE(PumpUntil([] { return ShownWindowTitled("Report: acme") != nullptr; }));
         }},
        {"_Directories", "_Stop Listing Checks",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // No check runs in the background (the tests keep the schedule off): nothing to stop, nothing said.
             choose();
             // The scheduler is queried directly to confirm that no run is in progress after the
             // stop command.
             EXPECT_FALSE(t.Window().Parts().schedule.Scheduler().Running());
             EXPECT_TRUE(t.Messages().Messages().empty());
         }},
        {"_Settings", "Check Listings on a _Schedule",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // The schedule must start off; otherwise the check after choosing could not tell that
             // the command turned it on.
             EXPECT_FALSE(t.Window().Parts().schedule.Scheduler().Enabled());
             choose();
             // Enabling the schedule is expected to start a run at once; the wait below lets that
             // run finish before the messages are checked.
             EXPECT_TRUE(t.Window().Parts().schedule.Scheduler().Enabled());
             // Nothing is sent for the profile: the run it starts finds nothing due.
             EXPECT_TRUE(PumpUntil([&] { return !t.Window().Parts().schedule.Scheduler().Running(); }));
             EXPECT_TRUE(t.Messages().Messages().empty());
         }},
        {"_Directories", "_Order Next Unsent by Acceptance Rate",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             choose();
             // Only the report part's ordering flag is checked; the list's order itself is not
             // examined.
             EXPECT_TRUE(t.Window().Parts().report.ByAcceptanceRate());
         }},
        {"_Directories", "_Add Directory…",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             EXPECT_EQ(t.TitleOfTheDialogShownBy(choose, Gtk::RESPONSE_CANCEL), "Add Directory");
         }},
        {"_Directories", "Learn _This Form",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // No directory is being added: the user is told how to begin.
             choose();
             // The message is matched on the phrase "Add Directory", not on its full wording.
             ASSERT_EQ(t.Messages().Messages().size(), 1u);
             EXPECT_NE(t.Messages().Messages()[0].text.find("Add Directory"), std::string::npos);
         }},
        {"_Directories", "_Edit Own Directory…",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             choose();
             // The caption is the application name and there is no icon, unlike the informational
             // message that Check Listings shows.
             EXPECT_EQ(t.Messages().Messages(),
                       (std::vector<ShownMessage>{{"Select one of your own directories in the list first.",
                                                   "vantorel", MessageIcon::None}}));
         }},
        {"_Directories", "_Remove Own Directory",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             choose();
             EXPECT_EQ(t.Messages().Messages(),
                       (std::vector<ShownMessage>{{"Select one of your own directories in the list first.",
                                                   "vantorel", MessageIcon::None}}));
         }},
        {"_Directories", "_Import Directories…",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // The file chooser asks for the list; cancelled, nothing is imported.
             EXPECT_EQ(t.TitleOfTheDialogShownBy(choose, Gtk::RESPONSE_CANCEL), "Import Directories");
             // Cancelling the chooser must not create mydirdata.xml in the data folder.
             EXPECT_FALSE(std::filesystem::exists(t.DataFolder() / "mydirdata.xml"));
         }},
        {"_Help", "User Guide",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // The user-guide address is set to a demo page so that the browser's arrival at it
             // can be observed; TearDown removes the variable afterwards.
             const std::string guide = t.Site().Url("/textarea/submit.html");
             ::setenv("VANTOREL_USER_GUIDE_URL", guide.c_str(), 1);
             choose();
             EXPECT_TRUE(t.WaitForAddressOf(guide));
         }},
        {"_Help", "Support",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             // The same approach as for the User Guide, with a different demo page, so the two
             // commands cannot pass by opening each other's address.
             const std::string support = t.Site().Url("/select/submit.html");
             ::setenv("VANTOREL_SUPPORT_URL", support.c_str(), 1);
             choose();
             EXPECT_TRUE(t.WaitForAddressOf(support));
         }},
        {"_Help", "_About Vantorel",
         [](MenuItemTest& t, const std::function<void()>& choose) {
             EXPECT_EQ(t.TitleOfTheDialogShownBy(choose, Gtk::RESPONSE_CLOSE), "About Vantorel");
         }},
    };
    return cases;
}

// One instance runs per MenuCase, each with a freshly started window.
TEST_P(MenuItemTest, ChoosingTheItemDoesItsCommand) {
    StartWindow();
    Gtk::MenuBar* bar = FindMenuBar(*m_dialog);
    ASSERT_NE(bar, nullptr);
    const MenuCase& menuCase = GetParam();
    bool chosen = false;
    // The closure captures `bar` and `menuCase` by reference; both outlive the effect because the
    // effect runs synchronously inside this call.
    menuCase.effect(*this, [&] { chosen = ChooseMenuItem(*bar, menuCase.menu, menuCase.item); });
    EXPECT_TRUE(chosen) << "no item " << menuCase.item << " in the menu " << menuCase.menu;
}

// Builds each case's test name from the alphanumeric characters of menu and item, so ("_File",
// "E_xit") gives "FileExit". The names must stay unique, or GoogleTest rejects the instantiation.
INSTANTIATE_TEST_SUITE_P(MenuBar, MenuItemTest, ::testing::ValuesIn(MenuCases()), [](const auto& info) {
    std::string name;
    for (const char* text : {info.param.menu, info.param.item}) {
        for (const char* c = text; *c != '\0'; ++c) {
            // The cast to unsigned char keeps bytes of the multibyte ellipsis from reaching
            // isalnum as negative values.
            if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
                name += *c;
            }
        }
    }
    return name;
});

// The walk: every item the menus show has its row above, and every row names
// an item the menus show.
using MenuBarWalkTest = E2eTest;

// Checks both directions, so an item added to the menus without a case and a case whose item left
// the menus both fail.
TEST_F(MenuBarWalkTest, EveryMenuItemHasItsCaseAndEveryCaseItsItem) {
    StartWindow();
    Gtk::MenuBar* bar = FindMenuBar(*m_dialog);
    ASSERT_NE(bar, nullptr);
    // A set, so a row repeated in MenuCases counts only once and is not reported as a duplicate.
    std::set<std::pair<std::string, std::string>> listed;
    for (const MenuCase& menuCase : MenuCases()) {
        listed.emplace(menuCase.menu, menuCase.item);
    }
    std::set<std::pair<std::string, std::string>> shown;
    for (const auto& item : MenuBarItems(*bar)) {
        // Each unlisted item gets its own failure, and the loop keeps going so every missing row
        // is reported in a single run.
        EXPECT_TRUE(listed.count(item) == 1) << item.first << " > " << item.second
                                             << " has no row in MenuCases(): add what choosing it does";
        shown.insert(item);
    }
    for (const auto& item : listed) {
        EXPECT_TRUE(shown.count(item) == 1) << item.first << " > " << item.second << " is not in the menus";
    }
}

} // namespace
} // namespace vantorel::test
