#include "listings/ListingCheckCommand.h"

#include "checks/PageCheckDialog.h"
#include "listings/ListingOptionsDialog.h"

#include <gtkmm/messagedialog.h>

#include <ctime>

namespace vantorel {
namespace {

void Tell(Gtk::Window& parent, const std::string& primary, const std::string& secondary,
          Gtk::MessageType type = Gtk::MESSAGE_ERROR) {
    Gtk::MessageDialog message(parent, primary, false, type);
    message.set_title("Check Listings");
    message.set_secondary_text(secondary);
    message.run();
}

// A damaged history was renamed aside and a new one started: where it went.
void TellIfMovedAside(Gtk::Window& parent, const std::filesystem::path& movedAside) {
    if (!movedAside.empty()) {
        Tell(parent, "The submission history was damaged", DamagedHistoryNotice(movedAside), Gtk::MESSAGE_WARNING);
    }
}

} // namespace

ListingCheckFiles DataFolderListingFiles(const DataPaths& paths) {
    return ListingCheckFiles{paths.database.string(), paths.history};
}

std::unique_ptr<ListingResultsWindow> RunListingCheck(Gtk::Window& parent, const CProfile& profile,
                                                       const ListingCheckFiles& files,
                                                       ListingResultsWindow::ActivateHandler onActivate,
                                                       const PageCheckOptions& options) {
    if (profile.m_sentDirectories.empty()) {
        Tell(parent, "No directory to check",
             "The profile \"" + profile.m_strName + "\" has not been sent to any directory yet.", Gtk::MESSAGE_INFO);
        return nullptr;
    }
    std::optional<std::vector<ListingTarget>> targets = LoadListingTargets(files.database, profile);
    if (!targets) {
        Tell(parent, "The directory database cannot be read", files.database);
        return nullptr;
    }
    std::optional<int> days;
    {
        ListingOptionsDialog dialog(parent, profile.m_strName, targets->size());
        if (dialog.run() != Gtk::RESPONSE_OK) {
            return nullptr;
        }
        days = dialog.DueDays();
    }
    const std::int64_t now = std::time(nullptr);
    if (days) {
        std::map<std::string, std::int64_t> sent;
        std::map<std::string, std::int64_t> checked;
        std::string error;
        std::filesystem::path movedAside;
        const bool read = ReadListingSchedule(files.history, profile.m_strName, sent, checked, error, &movedAside);
        TellIfMovedAside(parent, movedAside);
        if (!read) {
            // Without the history every directory counts as due.
            Tell(parent, "The submission history cannot be read; every sent directory is checked", error,
                 Gtk::MESSAGE_WARNING);
        } else {
            *targets = DueListingTargets(*targets, sent, checked, now, *days);
        }
        if (targets->empty()) {
            Tell(parent, "No directory is due",
                 "Every directory was sent less than " + std::to_string(*days) + " days ago or checked since.",
                 Gtk::MESSAGE_INFO);
            return nullptr;
        }
    }
    std::vector<ListingResult> results;
    bool finished = false;
    {
        const std::vector<ListingTarget>& checked = *targets;
        PageCheckDialog dialog(
            parent, "Check Listings", "Looking for the site on the directories' pages", checked.size(),
            [&results, &checked, &profile](const PageCheckOptions& running) {
                results = RunListingChecks(checked, profile.m_strUrl, running);
            },
            options);
        finished = dialog.RunWork();
    }
    // What was found before a cancel is kept; the rest stays due.
    std::string error;
    std::filesystem::path movedAside;
    const bool recorded =
        RecordListingResultsInFile(files.history, profile.m_strName, results, now, error, &movedAside);
    TellIfMovedAside(parent, movedAside);
    if (!recorded) {
        Tell(parent, "The listing check could not be recorded in the history", error);
    }
    if (!finished) {
        return nullptr;
    }
    auto window = std::make_unique<ListingResultsWindow>(parent, std::move(results), std::move(onActivate));
    window->present();
    return window;
}

} // namespace vantorel
