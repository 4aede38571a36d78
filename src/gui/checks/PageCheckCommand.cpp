#include "checks/PageCheckCommand.h"

#include "checks/CPageCheckDialog.h"
#include "platform/DataFolder.h"

#include <gtkmm/messagedialog.h>

namespace vantorel {

std::unique_ptr<CPageCheckResultsWindow> RunPageCheck(Gtk::Window& parent, const std::string& databasePath,
                                                      const CProfile& profile,
                                                      CPageCheckResultsWindow::ActivateHandler onActivate,
                                                      const PageCheckOptions& options) {
    std::optional<std::vector<PageCheckTarget>> targets = LoadPageCheckTargets(databasePath, profile);
    if (!targets) {
        Gtk::MessageDialog message(parent, "The directory database cannot be read", false, Gtk::MESSAGE_ERROR);
        message.set_secondary_text(databasePath);
        message.run();
        return nullptr;
    }
    std::optional<std::vector<PageCheckResult>> results;
    {
        CPageCheckDialog dialog(parent, std::move(*targets), options);
        results = dialog.RunCheck();
    }
    if (!results) {
        return nullptr;
    }
    auto window = std::make_unique<CPageCheckResultsWindow>(parent, std::move(*results), std::move(onActivate));
    window->present();
    return window;
}

std::unique_ptr<CPageCheckResultsWindow> RunPageCheck(Gtk::Window& parent, const CProfile& profile,
                                                      CPageCheckResultsWindow::ActivateHandler onActivate) {
    return RunPageCheck(parent, DatabasePath().string(), profile, std::move(onActivate));
}

} // namespace vantorel
