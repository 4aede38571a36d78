#pragma once

#include <gtkmm/application.h>

#include <memory>

namespace vantorel {

class CMainDialog;
class GtkUserMessages;

// The application object: creates the main window on activation; the program
// ends when that window closes. SIGTERM and SIGINT (logout, shutdown, Ctrl+C in
// a terminal) close the open dialogs and the main window as their close buttons
// do, so the state file is written as on a normal close; a second signal of the
// same kind ends the program at once. A SIGINT ignored at start stays ignored.
class CMainApp : public Gtk::Application {
public:
    static Glib::RefPtr<CMainApp> create();
    ~CMainApp() override;

protected:
    CMainApp();
    void on_startup() override;
    void on_activate() override;

private:
    static int OnStopSignal(void* self);
    // Closes the open dialogs, then the main window once they have gone.
    void CloseForStopSignal();
    void CloseMainDialog();

    // How often a stop signal looks whether the dialogs have gone.
    static constexpr unsigned kDialogPollMs = 100;

    std::unique_ptr<GtkUserMessages> m_messages;
    std::unique_ptr<CMainDialog> m_mainDialog;
    sigc::connection m_closeAfterDialogs;
};

} // namespace vantorel
