#pragma once

#include "checks/PageCheckResultsWindow.h"
#include "checks/PageCheck.h"
#include "platform/UserMessages.h"
#include "profiles/CProfile.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vantorel {

// The "Check Submission Pages…" command: reads the database file, shows the
// progress dialog over parent while every page is fetched and checked, then
// shows the results window and hands it to the caller, who keeps it open as
// long as it likes. Nothing when the check was cancelled; a message, through
// messages, when the database cannot be read.
std::unique_ptr<PageCheckResultsWindow> RunPageCheck(Gtk::Window& parent, UserMessages& messages,
                                                      const std::string& databasePath,
                                                      const std::filesystem::path& dataFolder,
                                                      const CProfile& profile,
                                                      PageCheckResultsWindow::ActivateHandler onActivate,
                                                      const PageCheckOptions& options = {});

} // namespace vantorel
