/*
 * Runs a listing check for one profile from start to finish. It stops early when the profile has
 * no sent directories or the database cannot be read. Otherwise it asks through
 * ListingOptionsDialog whether to keep only the due directories, using the sent and checked times
 * in the history. It then runs the checks under a PageCheckDialog and records whatever was found,
 * even after a cancel. A results window is handed back only when the run finished.
 */
#include "listings/ListingCheckCommand.h"

#include "checks/PageCheckDialog.h"
#include "listings/ListingOptionsDialog.h"

#include <ctime>

namespace vantorel {
namespace {

// Every message of the command goes out under the "Check Listings" title, with the error icon
// unless another is given.
void Tell(UserMessages& messages, const std::string& primary, const std::string& secondary,
          MessageIcon icon = MessageIcon::Error) {
    messages.ShowDetailed(primary, secondary, "Check Listings", icon);
}

// A damaged history was renamed aside and a new one started: where it went.
void TellIfMovedAside(UserMessages& messages, const std::filesystem::path& movedAside) {
    // An empty path means the history was read or written in place, so there is nothing to tell.
    if (!movedAside.empty()) {
        Tell(messages, "The submission history was damaged", DamagedHistoryNotice(movedAside), MessageIcon::Warning);
    }
}

} // namespace

ListingCheckFiles DataFolderListingFiles(const DataPaths& paths) {
    return ListingCheckFiles{paths.database.string(), paths.history, paths.folder};
}

std::unique_ptr<ListingResultsWindow> RunListingCheck(Gtk::Window& parent, UserMessages& messages,
                                                       const CProfile& profile,
                                                       const ListingCheckFiles& files,
                                                       ListingResultsWindow::ActivateHandler onActivate,
                                                       const PageCheckOptions& options) {
    // Checked before the database is read, so a profile with no sent directory never opens the
    // options dialog.
    if (profile.m_sentDirectories.empty()) {
        Tell(messages, "No directory to check",
             "The profile \"" + profile.m_strName + "\" has not been sent to any directory yet.", MessageIcon::Information);
        return nullptr;
    }
    std::string problem;
    std::optional<std::vector<ListingTarget>> targets = LoadListingTargets(files.database, profile, problem);
    if (!targets) {
        Tell(messages, "The directory database cannot be read", files.database + ": " + problem);
        return nullptr;
    }
    std::optional<int> days;
    {
        // The block destroys the options dialog before any history is read or page fetched, so it
        // is gone from the screen while the check runs.
        ListingOptionsDialog dialog(parent, profile.m_strName, targets->size());
        if (dialog.run() != Gtk::RESPONSE_OK) {
            return nullptr;
        }
        // An empty value means every target loaded from the database is checked and the history is
        // not read here.
        days = dialog.DueDays();
    }
    // Taken once, so the time used to pick the due directories is the same time recorded as their
    // last check.
    const std::int64_t now = std::time(nullptr);
    if (days) {
        std::map<std::string, std::int64_t> sent;
        std::map<std::string, std::int64_t> checked;
        std::string error;
        std::filesystem::path movedAside;
        // The moved-aside notice is shown before the read failure, since a damaged history can be
        // set aside and still leave the read failing.
        const bool read = ReadListingSchedule(files.history, profile.m_strName, sent, checked, error, &movedAside);
        TellIfMovedAside(messages, movedAside);
        if (!read) {
            // Without the history every directory counts as due.
            Tell(messages, "The submission history cannot be read; every sent directory is checked", error,
                 MessageIcon::Warning);
        } else {
            *targets = DueListingTargets(*targets, sent, checked, now, *days);
        }
        if (targets->empty()) {
            Tell(messages, "No directory is due",
                 "Every directory was sent less than " + std::to_string(*days) + " days ago or checked since.",
                 MessageIcon::Information);
            return nullptr;
        }
    }
    std::vector<ListingResult> results;
    bool finished = false;
    {
        // The lambda holds references to results, checked and profile, which all outlive the
        // dialog built in this block; results is written only through it.
        const std::vector<ListingTarget>& checked = *targets;
        PageCheckDialog dialog(
            parent, "Check Listings", "Looking for the site on the directories' pages", checked.size(),
            [&results, &checked, &profile](const PageCheckOptions& running) {
                results = RunListingChecks(checked, profile.m_strUrl, running);
            },
            options);
        // False when the work did not finish; results may then hold only the directories done
        // before the cancel.
        finished = dialog.RunWork();
    }
    // What was found before a cancel is kept; the rest stays due.
    std::string error;
    std::filesystem::path movedAside;
    // Runs whether or not the check finished, so partial findings still reach the history.
    const bool recorded =
        RecordListingResultsInFile(files.history, profile.m_strName, results, now, error, &movedAside);
    TellIfMovedAside(messages, movedAside);
    if (!recorded) {
        Tell(messages, "The listing check could not be recorded in the history", error);
    }
    // After a cancel no window opens, but the history has already been updated above.
    if (!finished) {
        return nullptr;
    }
    // The results move into the window, and the caller owns it through the returned pointer; it is
    // already presented when returned.
    auto window = std::make_unique<ListingResultsWindow>(parent, files.folder, std::move(results), std::move(onActivate));
    window->present();
    return window;
}

} // namespace vantorel
