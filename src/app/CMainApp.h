#pragma once

#include <gtkmm/application.h>

#include <memory>

namespace vantorel {

class CMainDialog;
class GtkUserMessages;

// The application object: creates the main window on activation; the program
// ends when that window closes.
class CMainApp : public Gtk::Application {
public:
    static Glib::RefPtr<CMainApp> create();
    ~CMainApp() override;

protected:
    CMainApp();
    void on_activate() override;

private:
    std::unique_ptr<GtkUserMessages> m_messages;
    std::unique_ptr<CMainDialog> m_mainDialog;
};

} // namespace vantorel
