/*
 * Declares the main window; it keeps a reference to a UserMessages, which must outlive the window.
 */
#pragma once

#include <gtkmm/applicationwindow.h>

#include "platform/UserMessages.h"

namespace vantorel {

class CMainDialog : public Gtk::ApplicationWindow {
public:
    explicit CMainDialog(UserMessages& messages);

private:
    UserMessages& m_messages;
};

} // namespace vantorel
