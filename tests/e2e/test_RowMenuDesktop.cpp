// The row menu and the desktop: a real right click opens it on the row under
// the pointer, and "Open in Web Browser" hands the row's submission address to
// the desktop's web browser, only when it is an http or https address.
//
// The desktop here is a real one made for this program: its data and
// settings folders hold a browser whose launcher writes down every address it
// is given, set as the handler of web and mail addresses. The folders are
// chosen before GLib first reads them, so before main() starts GTK.

#include "E2eFixture.h"

#include "support/GuiTestSupport.h"
#include "support/TempDir.h"

#include <gtk/gtk.h>
#include <gtkmm/menuitem.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;
using demo::kPlainDirectory;

const char kMailDirectory[] = "Mail Directory";

// The recording desktop: made once, before anything asks GLib for its folders.
struct RecordingDesktop {
    RecordingDesktop() {
        const std::filesystem::path data = folder / "data";
        const std::filesystem::path config = folder / "config";
        std::filesystem::create_directories(data / "applications");
        std::filesystem::create_directories(config);
        const std::filesystem::path launcher = folder / "browser.sh";
        WriteFileBytes(launcher, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.string() + "'\n");
        ::chmod(launcher.c_str(), 0700);
        WriteFileBytes(data / "applications" / "vantorel-test-browser.desktop",
                       "[Desktop Entry]\nType=Application\nName=Recording Browser\nExec=" + launcher.string() +
                           " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n");
        WriteFileBytes(config / "mimeapps.list", "[Default Applications]\n"
                                                 "x-scheme-handler/http=vantorel-test-browser.desktop\n"
                                                 "x-scheme-handler/https=vantorel-test-browser.desktop\n"
                                                 "x-scheme-handler/mailto=vantorel-test-browser.desktop\n");
        // The user's own folders are these; the system's stay behind them, for
        // the toolkit's own files. The user's choice of handler comes first.
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    TempDir folder;
    std::filesystem::path log = folder / "opened.txt";
};

RecordingDesktop& Desktop() {
    static RecordingDesktop desktop;
    return desktop;
}

// Before main(): GLib keeps the folders it read first.
const bool kDesktopReady = (Desktop(), true);

class RowMenuDesktopTest : public E2eTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDesktopReady);
        E2eTest::SetUp();
        std::string xml = m_site.DirdataXml();
        xml.insert(xml.rfind("</r>"), std::string("<directory name='") + kMailDirectory +
                                          "' submiturl='mailto:links@example.com' onsubmit='x'/>");
        WriteDatabase(xml);
        std::filesystem::remove(Desktop().log);
    }

    DirectoryListBox& List() { return m_dialog->Parts().list; }
    bool RowMenuShown() { return m_dialog->Parts().directories.RowMenu().get_visible(); }
    Gtk::Window& RowMenuWindow() { return *dynamic_cast<Gtk::Window*>(m_dialog->Parts().directories.RowMenu().get_toplevel()); }
    bool ItemAvailable(const std::string& label) {
        for (Gtk::Widget* child : m_dialog->Parts().directories.RowMenu().get_children()) {
            if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item != nullptr && item->get_label() == label) {
                return item->is_sensitive();
            }
        }
        ADD_FAILURE() << "no item " << label;
        return false;
    }

    // A press of the right mouse button in the middle of the row, as the
    // display delivers it to the list.
    void RightClick(int row) {
        const Gtk::TreeModel::Path path(std::to_string(row));
        List().scroll_to_row(path);
        ASSERT_TRUE(WaitUntilIdle());
        Gdk::Rectangle cell;
        List().get_cell_area(path, *List().get_column(0), cell);
        GdkWindow* bin = List().get_bin_window()->gobj();
        GdkDisplay* display = gdk_window_get_display(bin);
        GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
        event->button.window = GDK_WINDOW(g_object_ref(bin));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = cell.get_x() + 10;
        event->button.y = cell.get_y() + cell.get_height() / 2.0;
        event->button.button = GDK_BUTTON_SECONDARY;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
        gtk_main_do_event(event);
        gdk_event_free(event);
        ASSERT_TRUE(PumpUntil([&] { return RowMenuShown(); }, 5s));
    }
};

TEST_F(RowMenuDesktopTest, ARightClickOpensTheMenuAndOnlyWebAddressesGoToTheBrowser) {
    StartWindow();
    ASSERT_TRUE(Activate(*m_dialog));
    const int plain = IndexOf(kPlainDirectory);
    const int mail = IndexOf(kMailDirectory);

    // The right click opens the menu for the row under the pointer, which it
    // neither selects nor opens; a mail address cannot go to the browser.
    RightClick(mail);
    EXPECT_EQ(m_dialog->Parts().directories.RowMenu().Row(), mail);
    EXPECT_FALSE(ItemAvailable("Open in _Web Browser"));
    EXPECT_FALSE(ItemAvailable("_Copy Submission Address"));
    EXPECT_TRUE(ItemAvailable("Mark as _Sent"));
    EXPECT_FALSE(ItemAvailable("Mark as _Not Sent"));
    SendKey(RowMenuWindow(), GDK_KEY_w);
    WaitUntilIdle();
    if (RowMenuShown()) {
        SendKey(RowMenuWindow(), GDK_KEY_Escape);
    }
    ASSERT_TRUE(PumpUntil([&] { return !RowMenuShown(); }, 5s));
    EXPECT_EQ(m_harness.recorded.opened, 0);

    // A web address goes to the browser, the row's own one.
    RightClick(plain);
    EXPECT_EQ(m_dialog->Parts().directories.RowMenu().Row(), plain);
    EXPECT_TRUE(ItemAvailable("Open in _Web Browser"));
    SendKey(RowMenuWindow(), GDK_KEY_w);
    const std::string expected = m_dialog->Parts().session.SubmissionAddress(plain) + "\n";
    EXPECT_TRUE(PumpUntil([&] { return ReadFileBytes(Desktop().log) == expected; }, 10s))
        << ReadFileBytes(Desktop().log);
    EXPECT_EQ(expected.rfind(m_site.Url("/"), 0), 0u) << expected;
    EXPECT_EQ(m_harness.recorded.opened, 0) << "the embedded browser stays where it was";
    EXPECT_TRUE(m_messages.Messages().empty()) << m_messages.Messages().front().text;
}

} // namespace
} // namespace vantorel::test
