// vantorel-readme-screenshot: the README's picture of a first run. Starts the
// demo directory site, a data folder with one profile, and the real main
// window; chooses the demo's plain directory, lets the form fill itself,
// submits it as the user's click would, waits for " [sent]", and captures the
// window with ImageMagick's import. Given a second file, it then chooses
// Directories → Report… and captures the report's window too. Run it on an X
// display of its own:
//
//   xvfb-run -a -s "-screen 0 1280x800x24" vantorel-readme-screenshot docs/vantorel-main-window.png docs/vantorel-report.png

#include "demo-site/DemoSite.h"
#include "mainwindow/CMainDialog.h"
#include "report/ReportWindow.h"
#include "support/RecordingUserMessages.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowHarness.h"
#include "support/MenuBarActions.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <iostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace vantorel;

// The state file: the profile "My site" is current and has sent nothing yet.
const char kStateFile[] = "My site\n1\n"
                          "My site\nhttps://www.my-site.example/\nMy Site: hand-made wooden toys\n"
                          "Wooden toys made by hand in a small workshop\nComputers\nSoftware\n"
                          "toys, wooden toys, hand-made\nann@my-site.example\nAnn\nLee\n0\n";

int Fail(const std::string& what) {
    std::cerr << "vantorel-readme-screenshot: " << what << '\n';
    return 1;
}

int IndexOf(CMainDialog& dialog, const std::string& entry) {
    const std::vector<std::string> entries = dialog.Parts().list.Texts();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == entry) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Clicks the page's button as the user's click would reach the page.
void ClickInPage(CMainDialog& dialog, const std::string& id) {
    const std::string script = "document.getElementById('" + id + "').click();";
    webkit_web_view_evaluate_javascript(dialog.Parts().page.Browser().GetWebView(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

int Capture(Gtk::Window& window, const std::string& output) {
    int x = 0;
    int y = 0;
    window.get_window()->get_origin(x, y);
    const std::string geometry = std::to_string(window.get_width()) + "x" + std::to_string(window.get_height()) + "+" +
                                 std::to_string(x) + "+" + std::to_string(y);
    const test::ProgramRun run = test::RunProgram({"import", "-window", "root", "-crop", geometry, "+repage", output});
    return run.status == 0 ? 0 : Fail("import failed: " + run.err);
}

// Chooses Directories → Report… and captures its window once the report has loaded.
int CaptureReport(CMainDialog& dialog, const std::string& output) {
    test::ChooseCommand(dialog, "_Directories", "Re_port…");
    ReportWindow* report = nullptr;
    const bool shown = test::PumpUntil([&] {
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            if (auto* found = dynamic_cast<ReportWindow*>(window); found != nullptr && found->get_visible()) {
                report = found;
            }
        }
        return report != nullptr && !report->Html().empty() && !webkit_web_view_is_loading(report->View());
    });
    if (!shown) {
        return Fail("the report window did not show its report");
    }
    report->resize(1000, 760);
    test::PumpFor(1s); // let the report lay itself out at that size and draw
    return Capture(*report, output);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: vantorel-readme-screenshot OUTPUT.png [REPORT.png]   (on an X display)\n";
        return 2;
    }
    const std::string output = argv[1];
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();

    test::TempDir data;
    demo::DemoSite site;
    site.Start();
    site.WriteDirdata(data / "dirdata.xml");
    test::WriteFileBytes(data / "sv.dat", kStateFile);
    ::setenv("VANTOREL_DATA_DIR", data.Path().c_str(), 1);

    RecordingUserMessages messages;
    CMainDialog dialog(messages, DataPaths::In(data.Path()));
    test::SessionRecorder recorded;
    dialog.Parts().session.AddObserver(recorded);
    dialog.show();
    if (!test::PumpUntil([&] {
            return dialog.Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE && dialog.Parts().session.DatabaseReady();
        })) {
        return Fail("the start page did not load");
    }

    const std::string directory = demo::kPlainDirectory;
    const int index = IndexOf(dialog, directory + " [not sent]");
    if (index < 0) {
        return Fail("the demo directory is not in the list");
    }
    dialog.Parts().list.get_selection()->select(Gtk::TreeModel::Path(std::to_string(index)));
    if (!test::PumpUntil([&] { return recorded.fills == 1; })) {
        return Fail("the form was not filled");
    }
    ClickInPage(dialog, "send");
    if (!test::PumpUntil([&] { return IndexOf(dialog, directory + " [sent]") == index; }, 30s)) {
        return Fail("the directory was not marked sent");
    }
    test::PumpFor(500ms); // let the answer page and the list finish drawing
    if (!messages.Messages().empty()) {
        return Fail("the program showed a message: " + messages.Messages().front().text);
    }
    if (const int failed = Capture(dialog, output); failed != 0 || argc == 2) {
        return failed;
    }
    return CaptureReport(dialog, argv[2]);
}
