/*
 * Drives the real main window through the fixture and checks what the user would see and what gets
 * written. Each test writes its inputs into the data folder first (the database with
 * WriteDatabase, the state file "sv.dat" with WriteStateFile) and only then calls StartWindow.
 * After that it acts as the user would: selecting rows, choosing a profile, pressing keys or using
 * menu commands. Results are read back from the window's parts: list texts, the profile selector,
 * the session's flags, the browser's ready state and address, and the paths the local server was
 * asked for. Messages go to the fixture's recorder, except in the one test that shows real message
 * boxes.
 */
#include "support/MenuBarActions.h"
#include "MainDialogFixture.h"

#include "support/GuiTestSupport.h"

#include "widgets/GtkUserMessages.h"
#include "mainwindow/CAboutDialog.h"

#include <gtk/gtk.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>


namespace vantorel::test {
namespace {

using Entries = std::vector<std::string>;

// One profile block of the state file: ten members, the count, the names.
std::string Block(const std::string& name, const std::string& category, const std::string& subcategory,
                  const Entries& sent) {
    // The ten lines are the name, the fixed address, title, description, category, subcategory,
    // keys, mail, first and last name; an empty subcategory leaves an empty line. For example,
    // Block("Site 2", "Business", "", {"B c"}) ends with "Lee\n1\nB c\n".
    std::string block = name + "\nhttp://site.example/\nTitle\nDescription\n" + category + "\n" + subcategory +
                        "\nkeys\nme@site.example\nAnn\nLee\n" + std::to_string(sent.size()) + "\n";
    for (const std::string& directory : sent) {
        block += directory + "\n";
    }
    return block;
}

// Two profiles, Site (Arts/Painting, sent to A) and Site 2 (Business, sent to "B c").
std::string TwoProfiles(const std::string& firstLine) {
    // The first line names the current profile and "2" is the count. "Site 2" is stored before
    // "Site", so the selector's sorted order can be told apart from the file's order.
    return firstLine + "\n2\n" + Block("Site 2", "Business", "", {"B c"}) + Block("Site", "Arts", "Painting", {"A"});
}

// Adds only a close helper; the data folder, server, ticks and message recorder all come from
// MainDialogFixture.
class MainDialogTest : public MainDialogFixture {
protected:
    // What the title bar's close button does: a delete event, then the window goes.
    void CloseByTitleBar() {
        m_dialog->close();
        // Hiding happens through the main loop, so the helper pumps until the window is gone. A
        // failed ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(PumpUntil([&] { return !m_dialog->get_visible(); }));
    }
};

// No state file is written beforehand, so the window starts with the fixture's default database
// (entries A, B c, A; the duplicate stays) and no profiles.
TEST_F(MainDialogTest, FirstRunShowsBareNamesAndClosingCreatesTheStateFile) {
    StartWindow();
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A", "B c", "A"}));
    EXPECT_TRUE(m_dialog->Parts().profileSelector.Texts().empty());
    EXPECT_FALSE(m_dialog->Parts().session.HaveProfile());
    EXPECT_EQ(m_dialog->Parts().list.Selected(), -1);
    EXPECT_FALSE(StateFileExists());

    CloseByTitleBar();
    // An empty current-profile line followed by a count of zero profiles.
    EXPECT_EQ(StateFileBytes(), "\n0\n");
    EXPECT_TRUE(m_messages.Messages().empty());
    // The browser engine keeps its own data in a folder of its own.
    for (const auto& entry : std::filesystem::directory_iterator(m_data.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "dirdata.xml" || name == "sv.dat" || name == "web") << name;
    }
}

// "Site" is named on the first line and is the block stored last; its sent list {"A"} sets the
// marks.
TEST_F(MainDialogTest, LastProfileIsCurrentAndMarksTheList) {
    WriteStateFile(TwoProfiles("Site"));
    StartWindow();
    EXPECT_TRUE(m_dialog->Parts().session.HaveProfile());
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "Site");
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strCategory, "Arts");
    // The selector sorts; the list keeps the database order.
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (Entries{"Site", "Site 2"}));
    EXPECT_EQ(m_dialog->Parts().profileSelector.SelectedText(), "Site");
    // Both entries named A are marked sent, so marking goes by directory name, not by row.
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A [sent]", "B c [not sent]", "A [sent]"}));
    EXPECT_FALSE(m_dialog->Parts().session.FillPending());
}

// With an empty first line the profiles still load into the selector, but none is current and the
// list shows bare names.
TEST_F(MainDialogTest, EmptyFirstLineMeansNoProfileAndNoMarks) {
    WriteStateFile(TwoProfiles(""));
    StartWindow();
    EXPECT_FALSE(m_dialog->Parts().session.HaveProfile());
    EXPECT_EQ(m_dialog->Parts().profileSelector.Texts(), (Entries{"Site", "Site 2"}));
    EXPECT_EQ(m_dialog->Parts().profileSelector.Selected(), -1);
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A", "B c", "A"}));
}

// The first line names a profile that is not stored: the session still reports a profile, but it
// is a blank one, so every entry is "[not sent]" and the selector selects nothing.
TEST_F(MainDialogTest, FirstLineNamingNoStoredProfile) {
    WriteStateFile(TwoProfiles("Gone"));
    StartWindow();
    EXPECT_TRUE(m_dialog->Parts().session.HaveProfile());
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "");
    EXPECT_EQ(m_dialog->Parts().profileSelector.Selected(), -1);
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A [not sent]", "B c [not sent]", "A [not sent]"}));
    CloseByTitleBar();
    EXPECT_EQ(StateFileBytes().substr(0, 3), "\n2\n") << "the next start has no current profile";
}

// Row 1 is chosen with no profile at all: a warning is expected, and no navigation.
TEST_F(MainDialogTest, ChoosingADirectoryWithoutAProfileWarnsAndStaysPut) {
    StartWindow();
    UserSelectsDirectory(1);
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0],
              (ShownMessage{"Please create a profile first!", "Error", MessageIcon::Warning}));
    EXPECT_EQ(m_dialog->Parts().list.Selected(), 1) << "the user's selection stays";
    EXPECT_FALSE(m_dialog->Parts().session.FillPending());
    EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), "");
    // A navigation would have made the page a loading one at once.
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_COMPLETE);
    // Letting the timer run three times shows that no late navigation starts from a tick either;
    // the page stays on the start address and the server sees no request.
    ASSERT_TRUE(WaitForTicks(m_ticks, 3));
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_COMPLETE);
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_server.Url("/start"));
    EXPECT_TRUE(RequestedPaths().empty());
}

// Row 0 is "A" and the current profile is "Site"; the expected path is the one the fixture's
// database gives for that pair.
TEST_F(MainDialogTest, ChoosingADirectoryOpensItsPageForTheProfile) {
    WriteStateFile(TwoProfiles("Site"));
    StartWindow();
    UserSelectsDirectory(0);
    EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), "A");
    EXPECT_TRUE(m_dialog->Parts().session.FillPending());
    EXPECT_FALSE(m_dialog->Parts().session.Submitted());
    // Checked before the loop runs: the ready state must switch to loading at once, so the fill
    // cannot run on the start page.
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_LOADING)
        << "the old page must not pass for the new one";
    ASSERT_TRUE(WaitForPage(m_server.Url("/submit/a/arts/painting")));
    EXPECT_EQ(RequestedPaths(), (Entries{"/submit/a/arts/painting"}));
    EXPECT_TRUE(m_messages.Messages().empty());
}

// Row 1 stays selected across the profile change, and the same submission path is requested a
// second time. The page is reopened even though its address has not changed.
TEST_F(MainDialogTest, ChoosingAnotherProfileRebuildsTheListAndReopensThePage) {
    WriteStateFile(TwoProfiles("Site"));
    StartWindow();
    UserSelectsDirectory(1);
    ASSERT_TRUE(WaitForPage(m_server.Url("/submit/b/none/none")));

    UserSelectsProfile("Site 2");
    EXPECT_EQ(m_dialog->Parts().session.CurrentProfile().m_strName, "Site 2");
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A [not sent]", "B c [sent]", "A [not sent]"}));
    EXPECT_EQ(m_dialog->Parts().list.Selected(), 1);
    EXPECT_TRUE(m_dialog->Parts().session.FillPending());
    EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), "B c");
    ASSERT_TRUE(PumpUntil([&] { return RequestedPaths().size() == 2; }));
    EXPECT_EQ(RequestedPaths()[1], "/submit/b/none/none");
}

// Without a selected row, a profile change only re-marks the list; the three ticks show that no
// navigation follows.
TEST_F(MainDialogTest, ChoosingAProfileWithoutADirectoryLeavesTheBrowser) {
    WriteStateFile(TwoProfiles("Site"));
    StartWindow();
    UserSelectsProfile("Site 2");
    EXPECT_EQ(m_dialog->Parts().list.Texts(), (Entries{"A [not sent]", "B c [sent]", "A [not sent]"}));
    EXPECT_EQ(m_dialog->Parts().list.Selected(), -1);
    EXPECT_FALSE(m_dialog->Parts().session.FillPending());
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_COMPLETE);
    ASSERT_TRUE(WaitForTicks(m_ticks, 3));
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_COMPLETE);
    EXPECT_EQ(m_dialog->Parts().page.Browser().GetUri(), m_server.Url("/start"));
    EXPECT_TRUE(RequestedPaths().empty());
}

// The single directory has no submit address, so looking up its page fails with an error box. The
// fill is armed all the same and the browser still reaches the complete state.
TEST_F(MainDialogTest, AnUnknownDirectoryStillNavigatesAndArmsTheFill) {
    WriteDatabase("<r><directory name='NoAddress'/></r>");
    WriteStateFile(TwoProfiles("Site"));
    StartWindow();
    UserSelectsDirectory(0);
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0],
              (ShownMessage{"Error while GetDirectorySubmitPage", "Error", MessageIcon::Error}));
    EXPECT_TRUE(m_dialog->Parts().session.FillPending());
    EXPECT_TRUE(PumpUntil([&] { return m_dialog->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE; }));
}

// The addresses cover an empty one, one that cannot be parsed, a refused port and a path the
// server does not have. Each must go to loading synchronously and then to complete; EXPECT rather
// than ASSERT lets every address be tried.
TEST_F(MainDialogTest, FailingNavigationsEndInTheCompleteState) {
    StartWindow();
    for (const std::string& address : {std::string(), std::string("not an address"),
                                       std::string("http://127.0.0.1:1/refused"), m_server.Url("/missing")}) {
        SCOPED_TRACE(address);
        m_dialog->Parts().page.Browser().Navigate(address);
        EXPECT_EQ(m_dialog->Parts().page.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_LOADING);
        EXPECT_TRUE(
            PumpUntil([&] { return m_dialog->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE; }));
    }
}

// 300 long names would widen or lengthen the list if it sized itself to its contents.
TEST_F(MainDialogTest, LayoutFollowsTheClientAreaAndNoControlsOverlap) {
    // Many long entries: the list scrolls inside its rectangle instead of growing.
    std::string database = "<r>";
    for (int i = 0; i < 300; ++i) {
        database += "<directory name='A directory with a rather long name, number " + std::to_string(i) + "'/>";
    }
    WriteDatabase(database + "</r>");
    WriteStateFile(TwoProfiles("Site"));
    StartWindow();
    // The list's rectangle is that of the scrolled window around it.
    Gtk::Widget& list = *m_dialog->Parts().list.get_parent();
    Gtk::Widget& browser = m_dialog->Parts().page.Browser().Widget();
    Gtk::Widget* area = list.get_parent();
    ASSERT_NE(area, nullptr);
    Gtk::Widget* label = FindWidgetByName(*m_dialog, "Profile:");
    Gtk::Widget* button = FindWidgetByName(*m_dialog, "Fill current page");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(button, nullptr);
    const std::vector<std::pair<const char*, Gtk::Widget*>> controls = {
        {"list", &list},     {"browser", &browser}, {"selector", &m_dialog->Parts().profileSelector},
        {"label", label},    {"button", button}};
    // Each widget's origin is mapped into the client area's coordinates, so the rectangles compare
    // directly with ComputeMainLayout, which knows nothing of the menu bar.
    const auto rectOf = [&](Gtk::Widget& widget) {
        int x = 0;
        int y = 0;
        widget.translate_coordinates(*area, 0, 0, x, y);
        return LayoutRect{x, y, widget.get_allocated_width(), widget.get_allocated_height()};
    };
    // Strict comparisons, so touching edges do not count. For example, a at x 0 width 10 against b
    // at x 10: 10 < 0 + 10 is false, so there is no overlap.
    const auto overlap = [](const LayoutRect& a, const LayoutRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // The window's height minus the area's height is the menu bar's share; adding it back in the
    // resize makes the area exactly cx by cy.
    const int menuHeight = m_dialog->get_allocated_height() - area->get_allocated_height();

    // The default size, a smaller one and a larger one.
    for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{927, 645}, {900, 600}, {1200, 900}}) {
        SCOPED_TRACE(std::to_string(cx) + "x" + std::to_string(cy));
        m_dialog->resize(cx, cy + menuHeight);
        const MainLayout expected = ComputeMainLayout(cx, cy);
        // Allocation follows the resize only after the main loop has run, so the test waits for
        // the area's size and the browser's rectangle before checking.
        ASSERT_TRUE(PumpUntil([&] {
            return area->get_allocated_width() == cx && area->get_allocated_height() == cy &&
                   rectOf(browser) == expected.browser && rectOf(list).x == expected.list.x;
        })) << area->get_allocated_width()
            << "x" << area->get_allocated_height() << " browser " << browser.get_allocated_width();

        // The template's places: what GTK cannot make taller keeps its rectangle.
        EXPECT_EQ(rectOf(browser), expected.browser);
        EXPECT_EQ(rectOf(m_dialog->Parts().profileSelector).x, expected.profileSelector.x);
        EXPECT_EQ(rectOf(m_dialog->Parts().profileSelector).y, expected.profileSelector.y);
        EXPECT_EQ(rectOf(*label).y, expected.profileLabel.y);
        EXPECT_EQ(rectOf(*button).x, expected.fillButton.x);
        // The list keeps its column and its bottom edge.
        const LayoutRect listRect = rectOf(list);
        EXPECT_EQ(listRect.width, expected.list.width);
        EXPECT_EQ(listRect.y + listRect.height, expected.list.y + expected.list.height);

        // Each control must lie inside the area, and each pair is checked once through j > i,
        // which is 10 pairs for the 5 controls.
        for (size_t i = 0; i < controls.size(); ++i) {
            const LayoutRect a = rectOf(*controls[i].second);
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= cx && a.y + a.height <= cy)
                << controls[i].first << " leaves the client area";
            for (size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(overlap(a, rectOf(*controls[j].second)))
                    << controls[i].first << " overlaps " << controls[j].first;
            }
        }
    }
}

// The state file is removed after start-up, so its return can only come from Exit. Equal bytes
// show that reading and writing round-trip without change.
TEST_F(MainDialogTest, ExitAndCloseBothWriteTheStateFile) {
    WriteStateFile(TwoProfiles("Site"));
    StartWindow();
    std::filesystem::remove(m_data / "sv.dat");
    ChooseCommand(*m_dialog, "_File", "E_xit");
    EXPECT_FALSE(m_dialog->get_visible());
    EXPECT_EQ(StateFileBytes(), TwoProfiles("Site"));

    std::filesystem::remove(m_data / "sv.dat");
    // The same window is shown again, so the title-bar close path is tested on it too.
    m_dialog->show();
    CloseByTitleBar();
    EXPECT_EQ(StateFileBytes(), TwoProfiles("Site"));
}

// Return, Escape and keypad Enter are each sent and handled before the next key. A missing state
// file afterwards shows that no close path ran.
TEST_F(MainDialogTest, ReturnAndEscapeNeverCloseTheWindow) {
    StartWindow();
    for (guint key : {GDK_KEY_Return, GDK_KEY_Escape, GDK_KEY_KP_Enter}) {
        SendKey(*m_dialog, key);
        ASSERT_TRUE(WaitUntilIdle());
    }
    EXPECT_TRUE(m_dialog->get_visible());
    EXPECT_FALSE(StateFileExists());
}

TEST_F(MainDialogTest, AFailedStateFileWriteIsShown) {
    StartWindow();
    // A folder where the state file should be: it cannot be replaced.
    std::filesystem::create_directory(m_data / "sv.dat");
    // The save reports failure and the window shows one error naming the file, while the folder is
    // left in place.
    EXPECT_FALSE(m_dialog->Parts().session.SaveStateFile());
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].icon, MessageIcon::Error);
    EXPECT_NE(m_messages.Messages()[0].text.find("sv.dat"), std::string::npos) << m_messages.Messages()[0].text;
    EXPECT_TRUE(std::filesystem::is_directory(m_data / "sv.dat"));
}

// The focus starts on the list, so the loop begins at index 1; the last step checks that Shift+Tab
// goes back from the button to the selector.
TEST_F(MainDialogTest, TabFollowsTheTemplateOrder) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    m_dialog->Parts().list.grab_focus();
    const std::vector<Gtk::Widget*> order = {&m_dialog->Parts().list, &m_dialog->Parts().profileSelector,
                                             FindWidgetByName(*m_dialog, "Fill current page")};
    // The focus is on a control or inside it (the selector focuses its button).
    const auto focusIn = [&](Gtk::Widget* control) {
        Gtk::Widget* focus = m_dialog->get_focus();
        return focus != nullptr && (focus == control || focus->is_ancestor(*control));
    };
    for (size_t i = 1; i < order.size(); ++i) {
        SendKey(*m_dialog, GDK_KEY_Tab);
        EXPECT_TRUE(PumpUntil([&] { return focusIn(order[i]); }, std::chrono::seconds(5)))
            << "step " << i << ": focus on "
            << (m_dialog->get_focus() ? G_OBJECT_TYPE_NAME(m_dialog->get_focus()->gobj()) : "none");
    }
    SendKey(*m_dialog, GDK_KEY_Tab, GDK_SHIFT_MASK);
    EXPECT_TRUE(PumpUntil([&] { return focusIn(order[1]); }, std::chrono::seconds(5)));
}

TEST_F(MainDialogTest, FocusAloneOpensNoDirectory) {
    // The same steps run once without and once with a stored profile. The recorder is cleared and
    // the window is rebuilt each round; the reset at the end of the round destroys it.
    for (const bool withProfile : {false, true}) {
        SCOPED_TRACE(withProfile ? "with a profile" : "without a profile");
        if (withProfile) {
            WriteStateFile(TwoProfiles("Site"));
        }
        m_messages.Clear();
        StartWindow();
        ASSERT_TRUE(Activate(*m_dialog));
        DirectoryListBox& list = m_dialog->Parts().list;
        // Back from the fill button by Shift+Tab: the selector, then the list.
        FindWidgetByName(*m_dialog, "Fill current page")->grab_focus();
        SendKey(*m_dialog, GDK_KEY_Tab, GDK_SHIFT_MASK);
        SendKey(*m_dialog, GDK_KEY_Tab, GDK_SHIFT_MASK);
        ASSERT_TRUE(PumpUntil([&] { return list.has_focus(); }, std::chrono::seconds(5)));
        EXPECT_EQ(list.Selected(), -1);
        // The focus given by a mnemonic or by the program selects nothing either.
        m_dialog->Parts().profileSelector.grab_focus();
        list.grab_focus();
        EXPECT_EQ(list.Selected(), -1);
        EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), "");
        EXPECT_FALSE(m_dialog->Parts().session.FillPending());
        EXPECT_TRUE(m_messages.Messages().empty());
        EXPECT_TRUE(RequestedPaths().empty());

        // The user's own key press does choose: Space on the row under the cursor.
        SendKey(*m_dialog, GDK_KEY_space);
        // Space selects the row under the cursor, which is row 0 because nothing was selected
        // before.
        EXPECT_EQ(list.Selected(), 0);
        if (withProfile) {
            EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), "A");
            EXPECT_TRUE(PumpUntil([&] { return RequestedPaths().size() == 1; }));
        } else {
            ASSERT_EQ(m_messages.Messages().size(), 1u);
            EXPECT_EQ(m_messages.Messages()[0].text, "Please create a profile first!");
        }
        m_dialog.reset();
    }
}

// Real GTK message boxes replace the recorder here, so the window is built by hand with them as
// its message sink and is the parent of the boxes.
TEST_F(MainDialogTest, TimerKeepsTickingUnderAMessageBoxShownFromATick) {
    // The automatic fill, run by a tick, meets an item of an unknown type and
    // says so in a real modal message box.
    WriteDatabase("<r><directory name='Odd' submiturl='" + m_server.Url("/submit/odd") +
                  "' onsubmit='Thanks'><item name='url' type='Dial' value='x'/></directory></r>");
    WriteStateFile(TwoProfiles("Site"));
    GtkUserMessages boxes;
    m_dialog = std::make_unique<CMainDialog>(boxes, DataPaths::In(m_data.Path()), m_ticks);
    boxes.SetParent(m_dialog.get());
    m_dialog->show();
    ASSERT_TRUE(WaitForPage(m_server.Url("/start")));

    std::string shown;
    int ticksWhileOpen = 0;
    // Runs when the box appears: it keeps the box's text, waits for five more ticks and counts
    // them while the modal box is still open, then answers OK.
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        if (auto* box = dynamic_cast<Gtk::MessageDialog*>(&dialog)) {
            shown = box->property_text().get_value();
        }
        const int before = m_ticks.Reads();
        WaitForTicks(m_ticks, 5);
        ticksWhileOpen = m_ticks.Reads() - before;
        dialog.response(Gtk::RESPONSE_OK);
    });
    UserSelectsDirectory(0);
    ASSERT_TRUE(PumpUntil([&] { return responder.HandledCount() == 1; }));
    // The text the fill gives for an item of type "Dial".
    EXPECT_EQ(shown, "unsuported control type");
    EXPECT_GE(ticksWhileOpen, 5);
    // The box was the only one: the fill branch ran once for the navigation.
    EXPECT_TRUE(WaitForTicks(m_ticks, 3));
    EXPECT_EQ(responder.HandledCount(), 1);
}

// A folder stands where the state file should be, so reading it fails at start-up.
TEST_F(MainDialogTest, AStateFileThatCannotBeReadIsNeverWrittenOver) {
    // A folder where the state file should be, with something in it.
    std::filesystem::create_directory(m_data / "sv.dat");
    WriteFileBytes(m_data / "sv.dat" / "inside", "kept");
    StartWindow();
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].icon, MessageIcon::Error);
    EXPECT_NE(m_messages.Messages()[0].text.find("will not be saved until that file can be read"), std::string::npos)
        << m_messages.Messages()[0].text;
    // Both the direct save and Exit refuse to write, and no second message is added.
    EXPECT_FALSE(m_dialog->Parts().session.SaveStateFile());
    ChooseCommand(*m_dialog, "_File", "E_xit");
    // Said once, at start-up; the folder is as it was.
    EXPECT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(m_data / "sv.dat"));
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat" / "inside"), "kept");
}

TEST_F(MainDialogTest, WindowAndAboutBoxHaveTheirIcons) {
    StartWindow();
    std::vector<int> sizes;
    // Each window icon must be square; their widths must come in the listed order, and the default
    // icon list must hold five.
    for (const auto& icon : m_dialog->get_icon_list()) {
        EXPECT_EQ(icon->get_width(), icon->get_height());
        sizes.push_back(icon->get_width());
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128}));
    EXPECT_EQ(Gtk::Window::get_default_icon_list().size(), 5u);

    CAboutDialog about(*m_dialog);
    Gtk::Image* image = nullptr;
    // Walks the about box's widgets depth first. Each Image found replaces the previous one, so
    // the last Image in tree order is the one checked.
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
        if (auto* found = dynamic_cast<Gtk::Image*>(&widget)) {
            image = found;
        } else if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) {
                find(*child);
            }
        }
    };
    find(about);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->get_pixbuf());
    EXPECT_EQ(image->get_pixbuf()->get_width(), 32);
}

TEST_F(MainDialogTest, ControlsHaveAccessibleNames) {
    StartWindow();
    // These names must be findable in the window's widget tree, as FindWidgetByName looks them up.
    for (const char* name : {"Directories", "Profile", "Web page", "Fill current page"}) {
        EXPECT_NE(FindWidgetByName(*m_dialog, name), nullptr) << name;
    }
    EXPECT_EQ(m_dialog->get_title(), "Vantorel V1.0");
}

} // namespace
} // namespace vantorel::test
