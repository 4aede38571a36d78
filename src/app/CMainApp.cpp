/*
 * Builds the application and, on its first activation, the message sink and the main dialog; any
 * later activation only raises the dialog already made.
 */
#include "app/CMainApp.h"

#include "app/GtkUserMessages.h"
#include "app/Settings.h"
#include "mainwindow/CMainDialog.h"

namespace vantorel {

CMainApp::CMainApp() : Gtk::Application(VANTOREL_APP_ID, Gio::APPLICATION_NON_UNIQUE) {
    g_set_application_name(kApplicationName);
}

CMainApp::~CMainApp() = default;

Glib::RefPtr<CMainApp> CMainApp::create() { return Glib::RefPtr<CMainApp>(new CMainApp()); }

void CMainApp::on_activate() {
    if (m_mainDialog) {
        m_mainDialog->present();
        return;
    }
    m_messages = std::make_unique<GtkUserMessages>();
    m_mainDialog = std::make_unique<CMainDialog>(*m_messages);
    // The messages exist before the dialog that takes them, and get that dialog as their parent
    // only once it exists.
    m_messages->SetParent(m_mainDialog.get());
    add_window(*m_mainDialog);
    m_mainDialog->show();
}

} // namespace vantorel
