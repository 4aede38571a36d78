#pragma once

#include <gtkmm/infobar.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

namespace vantorel {

// A bar above the page that says what comes next and offers a few buttons:
// a wrapping text and one button for each action, hidden until Show.
class MessageBar : public Gtk::InfoBar {
public:
    struct Button {
        const char* label; // with its mnemonic
        const char* name;  // for assistive technologies
        std::function<void()> action;
    };

    // name and textName are the accessible names of the bar and its text.
    MessageBar(const char* name, const char* textName, Gtk::MessageType type, std::vector<Button> buttons);

    void Show(const std::string& text);
    void Hide();
    const Gtk::Label& Text() const { return m_text; }

private:
    Gtk::Label m_text;
    std::vector<std::function<void()>> m_actions;
};

} // namespace vantorel
