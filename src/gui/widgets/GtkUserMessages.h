#pragma once

#include "platform/UserMessages.h"

namespace Gtk {
class Window;
}

namespace vantorel {

// Shows each message as a modal Gtk::MessageDialog and waits for the user.
class GtkUserMessages : public UserMessages {
public:
    void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;
    // The detail is the box's secondary text.
    void ShowDetailed(const std::string& text, const std::string& detail, const std::string& caption,
                      MessageIcon icon) override;
    // The window messages are shown over; none for messages without an owner.
    void SetParent(Gtk::Window* parent) { m_parent = parent; }

private:
    Gtk::Window* m_parent = nullptr;
};

} // namespace vantorel
