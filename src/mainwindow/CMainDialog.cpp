/*
 * Sets the main window's title and a 900 by 600 default size.
 */
#include "mainwindow/CMainDialog.h"

namespace vantorel {

CMainDialog::CMainDialog(UserMessages& messages) : m_messages(messages) {
    set_title("Vantorel V1.0");
    set_default_size(900, 600);
}

} // namespace vantorel
