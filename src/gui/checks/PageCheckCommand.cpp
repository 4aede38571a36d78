/*
 * Runs the submission page check as one command: it loads the targets from the directory database
 * for a profile, runs the modal check dialog over them, and, if the check finished, opens a
 * results window. It returns that window so the caller decides how long it lives. A database that
 * cannot be read ends in a detailed error message and no window. A cancelled or failed check
 * returns no window and shows no message from here.
 */
#include "checks/PageCheckCommand.h"

#include "checks/PageCheckDialog.h"
#include "platform/Settings.h"

namespace vantorel {

std::unique_ptr<PageCheckResultsWindow> RunPageCheck(Gtk::Window& parent, UserMessages& messages,
                                                      const std::string& databasePath,
                                                      const std::filesystem::path& dataFolder,
                                                      const CProfile& profile,
                                                      PageCheckResultsWindow::ActivateHandler onActivate,
                                                      const PageCheckOptions& options) {
    std::string problem;
    // problem is filled only when loading fails; it follows the database path in the message's
    // details.
    std::optional<std::vector<PageCheckTarget>> targets = LoadPageCheckTargets(databasePath, profile, problem);
    if (!targets) {
        messages.ShowDetailed("The directory database cannot be read", databasePath + ": " + problem, kApplicationName,
                              MessageIcon::Error);
        return nullptr;
    }
    std::optional<std::vector<PageCheckResult>> results;
    {
        PageCheckDialog dialog(parent, std::move(*targets), options);
        results = dialog.RunCheck();
    }
    // A cancel or an error stopped the check; the dialog has already told the user about errors,
    // so nothing more is shown here.
    if (!results) {
        return nullptr;
    }
    auto window = std::make_unique<PageCheckResultsWindow>(parent, dataFolder, std::move(*results), std::move(onActivate));
    window->present();
    return window;
}

} // namespace vantorel
