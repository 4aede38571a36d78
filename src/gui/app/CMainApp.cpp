#include "app/CMainApp.h"

#include "widgets/GtkUserMessages.h"
#include "platform/Settings.h"
#include "mainwindow/CMainDialog.h"
#include "platform/CallbackGuard.h"
#include "history/Evidence.h"
#include "platform/DataFolderLock.h"
#include "platform/GLibPointers.h"
#include "platform/LeftoverFiles.h"

#include <glib-unix.h>
#include <gtkmm/dialog.h>

#include <glibmm/main.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <vector>

namespace vantorel {

namespace fs = std::filesystem;

namespace {

// Whether the desktop session has a bus of its own: its address in the
// environment, or the per-user bus in the runtime folder. Without one, GLib
// would start a bus for the display (dbus-launch) that outlives the program;
// the lock alone keeps the folder to one window then.
bool HaveSessionBus() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    std::error_code ec;
    return fs::is_socket(fs::path(g_get_user_runtime_dir()) / "bus", ec);
}

} // namespace

CMainApp::CMainApp(const std::string& applicationId, const fs::path& dataFolder)
    : Gtk::Application(applicationId, HaveSessionBus() ? Gio::APPLICATION_FLAGS_NONE : Gio::APPLICATION_NON_UNIQUE),
      m_paths(DataPaths::In(dataFolder)) {
    g_set_application_name(kApplicationName);
}

CMainApp::~CMainApp() {
    m_closeAfterDialogs.disconnect();
    // The signal sources point at this object.
    while (g_source_remove_by_user_data(this)) {
    }
}

Glib::RefPtr<CMainApp> CMainApp::create(const fs::path& dataFolder) {
    return Glib::RefPtr<CMainApp>(new CMainApp(ApplicationIdFor(dataFolder), dataFolder));
}

std::string CMainApp::ApplicationIdFor(const fs::path& dataFolder) {
    // The same folder reached through a symbolic link or a relative path is
    // the same folder.
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(fs::absolute(dataFolder, ec), ec);
    if (ec) {
        absolute = dataFolder;
    }
    const std::string path = absolute.string();
    const GMemoryPtr<gchar> digest(g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(path.data()), path.size()));
    // An element of an application id may not begin with a digit.
    return std::string(VANTOREL_APP_ID) + ".f" + std::string(digest.get()).substr(0, 16);
}

std::string CMainApp::AlreadyRunningText(const fs::path& dataFolder) {
    return "Vantorel is already running with the data folder " + dataFolder.string() + ".";
}

namespace {

// Removes what a crashed run left half written in the data folder: a
// picture in evidence/, the database or its timestamp beside it.
std::size_t RemoveCrashLeftovers(const DataPaths& paths, fs::file_time_type startedAt) {
    std::size_t removed = RemoveLeftoverFiles(paths.evidence, &IsEvidenceLeftoverName, startedAt);
    for (const fs::path& file : {paths.database, paths.databaseTimestamp}) {
        const std::string name = file.filename().string();
        removed += RemoveLeftoverFiles(
            file.parent_path(), [&name](std::string_view entry) { return IsReplacementLeftoverName(entry, name); },
            startedAt);
    }
    return removed;
}

} // namespace

int CMainApp::RunOnDataFolder(const fs::path& dataFolder, int argc, char** argv) {
    // Whatever was last written before now belongs to an earlier run.
    const fs::file_time_type startedAt = fs::file_time_type::clock::now();
    Glib::RefPtr<CMainApp> app = create(dataFolder);
    // With a session bus this makes the process the folder's instance, or
    // finds the instance that is; without one it registers nothing and the
    // lock alone decides. The first instance's start-up runs here.
    try {
        app->register_application();
    } catch (const Glib::Error& error) {
        std::fprintf(stderr, "vantorel: %s\n", error.what().c_str());
        return 1;
    }
    if (app->is_remote()) {
        // The running window is told to come to the front, and this start ends with status 0.
        return app->run(argc, argv);
    }
    DataFolderLock lock;
    std::string problem;
    switch (lock.TryAcquire(dataFolder, problem)) {
    case DataFolderLock::Result::Acquired:
        break;
    case DataFolderLock::Result::HeldByOther:
        app->ReportFolderInUse(dataFolder);
        return 1;
    case DataFolderLock::Result::Failed:
        // A file system without locks: the session bus still keeps a second
        // window of this desktop away, as before the lock existed.
        std::fprintf(stderr, "vantorel: %s\n", problem.c_str());
        break;
    }
    // The folder is this window's now: what a crashed run left half written
    // goes (until then, a picture's leftover counts against the evidence
    // folder's limit).
    RemoveCrashLeftovers(DataPaths::In(dataFolder), startedAt);
    return app->run(argc, argv);
}

void CMainApp::ReportFolderInUse(const fs::path& dataFolder) {
    m_folderInUse = true;
    const std::string text = AlreadyRunningText(dataFolder);
    std::fprintf(stderr, "vantorel: %s\n", text.c_str());
    std::fflush(stderr);
    if (!m_messages) {
        m_messages = std::make_unique<GtkUserMessages>();
    }
    m_messages->ShowDetailed(text,
                             "That window may belong to another desktop session or to another computer that shares "
                             "the folder. Close it first, so that the two do not write over each other's sent marks.",
                             kApplicationName, MessageIcon::Error);
}

void CMainApp::on_startup() {
    Gtk::Application::on_startup();
    // Watched from the start, so a signal that comes while the window is being
    // built is handled once the main loop runs, with the window there.
    g_unix_signal_add(SIGTERM, &CMainApp::OnStopSignal, this);
    // A SIGINT ignored from the start stays ignored, as for any program started
    // in the background of a script: the script decides how it ends.
    struct sigaction inherited {};
    if (sigaction(SIGINT, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
        g_unix_signal_add(SIGINT, &CMainApp::OnStopSignal, this);
    }
}

int CMainApp::OnStopSignal(void* self) {
    GuardCallback("the stop signal handler", [self] { static_cast<CMainApp*>(self)->CloseForStopSignal(); });
    // Once: with no source left for the signal, GLib gives it back its default
    // action, so a second one ends a program that does not close.
    return G_SOURCE_REMOVE;
}

namespace {

bool IsShownDialog(Gtk::Window* window) {
    return dynamic_cast<Gtk::Dialog*>(window) != nullptr && window->get_visible();
}

// Whether a dialog is on the screen.
bool AnyDialogShown() {
    const std::vector<Gtk::Window*> windows = Gtk::Window::list_toplevels();
    return std::any_of(windows.begin(), windows.end(), IsShownDialog);
}

} // namespace

void CMainApp::CloseForStopSignal() {
    // A modal dialog first, as its close button would (the update dialog
    // refuses and ends when its download does); then the main window.
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (IsShownDialog(window)) {
            window->close();
        }
    }
    if (!m_mainDialog) {
        quit();
        return;
    }
    if (!AnyDialogShown()) {
        CloseMainDialog();
        return;
    }
    // A close comes as an event, and while a modal dialog holds the input the
    // toolkit drops one meant for the main window: it is closed once the
    // dialogs have gone.
    m_closeAfterDialogs.disconnect();
    m_closeAfterDialogs = Glib::signal_timeout().connect(
        [this] {
            if (AnyDialogShown()) {
                return true;
            }
            GuardCallback("the stop signal handler", [this] { CloseMainDialog(); });
            return false;
        },
        kDialogPollMs);
}

void CMainApp::CloseMainDialog() {
    if (m_mainDialog->get_visible()) {
        m_mainDialog->close();
    }
}

void CMainApp::on_activate() {
    if (m_folderInUse) {
        return;
    }
    if (m_mainDialog) {
        m_mainDialog->present();
        return;
    }
    m_messages = std::make_unique<GtkUserMessages>();
    m_mainDialog = std::make_unique<CMainDialog>(*m_messages, m_paths);
    m_messages->SetParent(m_mainDialog.get());
    add_window(*m_mainDialog);
    m_mainDialog->show();
}

} // namespace vantorel
