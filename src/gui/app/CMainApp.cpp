#include "app/CMainApp.h"

#include "app/GtkUserMessages.h"
#include "platform/Settings.h"
#include "mainwindow/CMainDialog.h"
#include "platform/CallbackGuard.h"

#include <glib-unix.h>
#include <gtkmm/dialog.h>

#include <glibmm/main.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace vantorel {

CMainApp::CMainApp() : Gtk::Application(VANTOREL_APP_ID, Gio::APPLICATION_NON_UNIQUE) {
    g_set_application_name(kApplicationName);
}

CMainApp::~CMainApp() {
    m_closeAfterDialogs.disconnect();
    // The signal sources point at this object.
    while (g_source_remove_by_user_data(this)) {
    }
}

Glib::RefPtr<CMainApp> CMainApp::create() {
    return Glib::RefPtr<CMainApp>(new CMainApp());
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
    if (m_mainDialog) {
        m_mainDialog->present();
        return;
    }
    m_messages = std::make_unique<GtkUserMessages>();
    m_mainDialog = std::make_unique<CMainDialog>(*m_messages);
    m_messages->SetParent(m_mainDialog.get());
    add_window(*m_mainDialog);
    m_mainDialog->show();
}

} // namespace vantorel
