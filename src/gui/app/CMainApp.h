#pragma once

#include <gtkmm/application.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/DataPaths.h"

namespace vantorel {

class CMainDialog;
class GtkUserMessages;

// The application object: creates the main window on activation; the program
// ends when that window closes. SIGTERM and SIGINT (logout, shutdown, Ctrl+C in
// a terminal) close the open dialogs and the main window as their close buttons
// do, so the state file is written as on a normal close; a second signal of the
// same kind ends the program at once. A SIGINT ignored at start stays ignored.
//
// One window per data folder: the application id carries a digest of the data
// folder's path, so the desktop's session bus knows one instance per folder,
// and the window holds the folder's lock (DataFolderLock) for its whole life.
class CMainApp : public Gtk::Application {
public:
    static Glib::RefPtr<CMainApp> create(const std::filesystem::path& dataFolder);
    ~CMainApp() override;

    // Runs the window on the data folder, or hands the start to the window
    // already running on it: a window that the session bus reaches is brought
    // to the front and the result is 0; one that it cannot reach (another
    // desktop session, another machine sharing the folder, no session bus)
    // is reported and the result is 1. The program's exit status.
    static int RunOnDataFolder(const std::filesystem::path& dataFolder, int argc, char** argv);

    // The application id for a data folder: the program's id followed by a
    // digest of the folder's absolute path.
    static std::string ApplicationIdFor(const std::filesystem::path& dataFolder);

    // The words that say that another window holds the data folder.
    static std::string AlreadyRunningText(const std::filesystem::path& dataFolder);

protected:
    CMainApp(const std::string& applicationId, const std::filesystem::path& dataFolder);
    void on_startup() override;
    void on_activate() override;

private:
    static int OnStopSignal(void* self);
    // Closes the open dialogs, then the main window once they have gone.
    void CloseForStopSignal();
    void CloseMainDialog();
    // Tells the user, on standard error and in a message box, that another
    // process holds the data folder.
    void ReportFolderInUse(const std::filesystem::path& dataFolder);

    // How often a stop signal looks whether the dialogs have gone.
    static constexpr unsigned kDialogPollMs = 100;

    // The data folder's files, resolved once when the program started.
    const DataPaths m_paths;
    std::unique_ptr<GtkUserMessages> m_messages;
    std::unique_ptr<CMainDialog> m_mainDialog;
    sigc::connection m_closeAfterDialogs;
    // Set when the data folder turned out to be another window's: an
    // activation that reaches this process then opens no window.
    bool m_folderInUse = false;
};

} // namespace vantorel
