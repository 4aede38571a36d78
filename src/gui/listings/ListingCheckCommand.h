#pragma once

#include "listings/ListingResultsWindow.h"
#include "listings/ListingCheck.h"
#include "platform/DataPaths.h"
#include "platform/UserMessages.h"
#include "profiles/CProfile.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vantorel {

// Where the command reads and writes; the data folder's files by default.
struct ListingCheckFiles {
    std::string database;
    std::filesystem::path history;
    std::filesystem::path folder; // the data folder: an export never writes over its own files
};
ListingCheckFiles DataFolderListingFiles(const DataPaths& paths);

// The "Check Listings…" command for one profile: asks which of its sent
// directories to check (all, or those due: sent at least N days ago and not
// checked for N days), shows the progress dialog over parent while the
// listing pages are fetched, records what was found in the history (live
// records, last-checked times), and shows the results window, handing it to
// the caller. Nothing when the user cancelled, when nothing was due, or when
// the database cannot be read (each said in a message, through messages).
std::unique_ptr<ListingResultsWindow> RunListingCheck(Gtk::Window& parent, UserMessages& messages,
                                                       const CProfile& profile,
                                                       const ListingCheckFiles& files,
                                                       ListingResultsWindow::ActivateHandler onActivate,
                                                       const PageCheckOptions& options = {});

} // namespace vantorel
