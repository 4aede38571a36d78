/*
 * GUI tests of the Help menu, the rendered user guide, the shipped offline start page and the
 * about box, run on the main-window fixture. Environment variables point the support and home
 * addresses at known values and are unset at the end of each test that sets them. HasLabel
 * searches a widget tree for exact label text. PageTitle reads the web view's title. MenuShortcuts
 * turns every accelerator into the guide's spelling, so the guide's shortcut table can be checked
 * against the real menus.
 */
#include "support/MenuBarActions.h"
#include "MainDialogFixture.h"

#include "mainwindow/CAboutDialog.h"
#include "support/GuiTestSupport.h"
#include "support/PageScript.h"

#include <gtkmm/label.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantorel::test {
namespace {

using AboutAndHelpTest = MainDialogFixture;

// Depth-first search: a label must match exactly, containers are searched child by child, and the
// search stops at the first hit.
bool HasLabel(Gtk::Widget& widget, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        if (label->get_text() == text) {
            return true;
        }
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (HasLabel(*child, text)) {
                return true;
            }
        }
    }
    return false;
}

std::string PageTitle(CBrowserCtrl& browser) {
    // The web view has no title before one loads, so a null pointer becomes an empty string.
    const gchar* title = webkit_web_view_get_title(browser.GetWebView());
    return title != nullptr ? title : "";
}

// The support address is set before the window is created. Afterwards the session must have no
// fill pending and no current directory, after both help pages have loaded.
TEST_F(AboutAndHelpTest, HelpCommandsOpenTheirPagesAndKeepTheFillState) {
    ::setenv("VANTOREL_SUPPORT_URL", m_server.Url("/start?support").c_str(), 1);
    StartWindow();
    ChooseCommand(*m_dialog, "_Help", "User Guide");
    ASSERT_TRUE(WaitForPage("vantorel://pages/guide.html"));
    EXPECT_TRUE(PumpUntil([&] { return PageTitle(m_dialog->Parts().page.Browser()) == "Vantorel User Guide"; }))
        << PageTitle(m_dialog->Parts().page.Browser());
    ChooseCommand(*m_dialog, "_Help", "Support");
    EXPECT_TRUE(WaitForPage(m_server.Url("/start?support")));
    EXPECT_FALSE(m_dialog->Parts().session.FillPending());
    EXPECT_EQ(m_dialog->Parts().session.CurrentDirectory(), "");
    ::unsetenv("VANTOREL_SUPPORT_URL");
}

// Every accelerator of the window's menus, written as the user guide writes
// them: "Ctrl+Shift+K", "Ctrl+Page Down".
std::vector<std::string> MenuShortcuts(Gtk::Window& window) {
    std::vector<std::string> shortcuts;
    for (GSList* group = gtk_accel_groups_from_object(G_OBJECT(window.gobj())); group != nullptr;
         group = group->next) {
        // gtk_accel_group_find stops at the first entry for which the callback returns TRUE;
        // returning FALSE makes it visit every accelerator of the group.
        gtk_accel_group_find(
            GTK_ACCEL_GROUP(group->data),
            [](GtkAccelKey* key, GClosure*, gpointer data) -> gboolean {
                std::string text;
                // Prefixes go in the order Ctrl, Shift, Alt, matching the guide's "Ctrl+Shift+K".
                if ((key->accel_mods & GDK_CONTROL_MASK) != 0) {
                    text += "Ctrl+";
                }
                if ((key->accel_mods & GDK_SHIFT_MASK) != 0) {
                    text += "Shift+";
                }
                if ((key->accel_mods & GDK_MOD1_MASK) != 0) {
                    text += "Alt+";
                }
                // No modifiers are passed, so the label is the bare key name, such as "Page Down".
                // The prefixes above supply the rest, giving "Ctrl+Page Down".
                gchar* name = gtk_accelerator_get_label(key->accel_key, static_cast<GdkModifierType>(0));
                text += name;
                g_free(name);
                static_cast<std::vector<std::string>*>(data)->push_back(text);
                return FALSE;
            },
            &shortcuts);
    }
    return shortcuts;
}

// The Help page is the user guide's Markdown, rendered by the build into the
// program's page style, and its shortcut table names every menu accelerator.
TEST_F(AboutAndHelpTest, UserGuideIsTheRenderedGuideInThePageStyleAndListsEveryShortcut) {
    StartWindow();
    ChooseCommand(*m_dialog, "_Help", "User Guide");
    ASSERT_TRUE(WaitForPage("vantorel://pages/guide.html"));
    WebKitWebView* page = m_dialog->Parts().page.Browser().GetWebView();
    ASSERT_TRUE(PumpUntil([&] { return RunPageScript(page, "document.readyState") == "complete"; }));

    // The frame's style: the headings' colour, the tables' borders.
    EXPECT_EQ(RunPageScript(page, "getComputedStyle(document.querySelector('h1')).color"), "rgb(42, 111, 176)");
    EXPECT_EQ(RunPageScript(page, "document.querySelector('h1').textContent"), "Vantorel User Guide");
    EXPECT_EQ(RunPageScript(page, "getComputedStyle(document.querySelector('td')).borderTopStyle"), "solid");
    // Rendered, not shown as Markdown.
    EXPECT_EQ(RunPageScript(page, "String(document.body.textContent.includes('**'))"), "false");

    // Only tables whose first cell reads "Keys" are kept, and their text is joined into one string
    // for the substring checks below.
    const std::string table = RunPageScript(
        page, "Array.from(document.querySelectorAll('table')).filter(t => t.rows[0].cells[0].textContent === 'Keys')"
              ".map(t => t.textContent).join('')");
    ASSERT_FALSE(table.empty()) << "no table of keyboard shortcuts";
    const std::vector<std::string> shortcuts = MenuShortcuts(*m_dialog);
    // Written as the guide writes them, so that a missing one is a real miss.
    ASSERT_NE(std::find(shortcuts.begin(), shortcuts.end(), "Ctrl+Page Down"), shortcuts.end());
    for (const std::string& shortcut : shortcuts) {
        EXPECT_NE(table.find(shortcut), std::string::npos) << shortcut << " is not in the guide's shortcut table";
    }
}

TEST_F(AboutAndHelpTest, ShippedStartPageWorksOffline) {
    ::unsetenv("VANTOREL_START_PAGE");
    m_dialog = std::make_unique<CMainDialog>(m_messages, DataPaths::In(m_data.Path()), m_clock);
    m_dialog->show();
    ASSERT_TRUE(WaitForPage("vantorel://pages/start.html"));
    EXPECT_TRUE(
        PumpUntil([&] { return PageTitle(m_dialog->Parts().page.Browser()) == "Welcome to Vantorel"; }, std::chrono::seconds(5)))
        << PageTitle(m_dialog->Parts().page.Browser());
}

TEST_F(AboutAndHelpTest, AboutBoxShowsItsPageAndSendsTheLinkToTheDesktopBrowser) {
    ::setenv("VANTOREL_HOME_URL", "https://home.example/?a=1&b=<2>", 1);
    Gtk::Window parent;
    CAboutDialog about(parent);
    std::vector<std::string> opened;
    // The opener is replaced so the link's address is captured here instead of being handed to the
    // desktop.
    about.SetExternalOpener([&](const std::string& uri) { opened.push_back(uri); });
    about.show();
    EXPECT_EQ(about.get_title(), "About Vantorel");
    EXPECT_NE(FindWidgetByName(about, "OK"), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return about.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE &&
               about.Browser().GetUri() == "vantorel://pages/about.html";
    }));

    // Follow the link as a click would; the box itself stays on its page.
    webkit_web_view_evaluate_javascript(about.Browser().GetWebView(),
                                        "location.href = document.getElementById('home').href", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
    // The "<" and ">" arrive percent-encoded, while "&" and the query's shape are kept.
    EXPECT_EQ(opened[0], "https://home.example/?a=1&b=%3C2%3E");
    // A script's answer comes back from the page after the news of a load
    // that the decision on the link would have started.
    EXPECT_EQ(RunPageScript(about.Browser().GetWebView(), "location.href"), "vantorel://pages/about.html");
    EXPECT_EQ(about.Browser().GetReadyState(), CBrowserCtrl::READYSTATE_COMPLETE);
    EXPECT_EQ(about.Browser().GetUri(), "vantorel://pages/about.html");
    ::unsetenv("VANTOREL_HOME_URL");
}

TEST_F(AboutAndHelpTest, HelpMenuRunsTheAboutBox) {
    StartWindow();
    std::string title;
    bool sawVersion = false;
    // The responder answers the modal dialog from inside its run, recording its title and whether
    // a label reads "Vantorel V1.0". The OK response closes it, and HandledCount then shows
    // exactly one dialog was run.
    DialogResponder responder([&](Gtk::Dialog& dialog) {
        title = dialog.get_title();
        sawVersion = HasLabel(dialog, "Vantorel V1.0");
        dialog.response(Gtk::RESPONSE_OK);
    });
    ChooseCommand(*m_dialog, "_Help", "_About Vantorel");
    EXPECT_EQ(responder.HandledCount(), 1);
    EXPECT_EQ(title, "About Vantorel");
    EXPECT_TRUE(sawVersion);
}

} // namespace
} // namespace vantorel::test
