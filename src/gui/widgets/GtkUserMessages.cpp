/*
 * Shows each message as a modal dialog with a single OK button, over the parent when one is set,
 * and returns once the user closes it.
 */
#include "widgets/GtkUserMessages.h"

#include <gtkmm/messagedialog.h>

namespace vantorel {

void GtkUserMessages::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
    ShowDetailed(text, std::string(), caption, icon);
}

void GtkUserMessages::ShowDetailed(const std::string& text, const std::string& detail, const std::string& caption,
                                   MessageIcon icon) {
    Gtk::MessageType type = Gtk::MESSAGE_OTHER;
    // An icon value not listed here keeps MESSAGE_OTHER, the same as None.
    switch (icon) {
    case MessageIcon::None:
        type = Gtk::MESSAGE_OTHER;
        break;
    case MessageIcon::Error:
        type = Gtk::MESSAGE_ERROR;
        break;
    case MessageIcon::Warning:
        type = Gtk::MESSAGE_WARNING;
        break;
    case MessageIcon::Information:
        type = Gtk::MESSAGE_INFO;
        break;
    }
    // Texts are shown as they are: never as markup.
    Gtk::MessageDialog dialog(text, false, type, Gtk::BUTTONS_OK, true);
    if (m_parent != nullptr) {
        dialog.set_transient_for(*m_parent);
    }
    dialog.set_title(caption);
    // With an empty detail, the box has only its main text; Show always takes this path.
    if (!detail.empty()) {
        dialog.set_secondary_text(detail);
    }
    dialog.run();
}

} // namespace vantorel
