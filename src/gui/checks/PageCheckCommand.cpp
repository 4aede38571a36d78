#include "checks/PageCheckCommand.h"

#include "checks/PageCheckDialog.h"

#include <gtkmm/messagedialog.h>

namespace vantorel {

std::unique_ptr<PageCheckResultsWindow> RunPageCheck(Gtk::Window& parent, const std::string& databasePath,
                                                      const CProfile& profile,
                                                      PageCheckResultsWindow::ActivateHandler onActivate,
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
        PageCheckDialog dialog(parent, std::move(*targets), options);
        results = dialog.RunCheck();
    }
    if (!results) {
        return nullptr;
    }
    auto window = std::make_unique<PageCheckResultsWindow>(parent, std::move(*results), std::move(onActivate));
    window->present();
    return window;
}

} // namespace vantorel
