/*
 * Builds an info bar whose buttons map one to one onto actions by response id. The bar stays
 * hidden until Show sets its text.
 */
#include "widgets/MessageBar.h"

namespace vantorel {

MessageBar::MessageBar(const char* name, const char* textName, Gtk::MessageType type, std::vector<Button> buttons) {
    m_text.set_xalign(0);
    m_text.set_line_wrap(true);
    m_text.get_accessible()->set_name(textName);
    dynamic_cast<Gtk::Container*>(get_content_area())->add(m_text);
    for (Button& button : buttons) {
        // Response ids from 1: the toolkit's own are negative, 0 is none.
        add_button(button.label, static_cast<int>(m_actions.size()) + 1)->get_accessible()->set_name(button.name);
        m_actions.push_back(std::move(button.action));
    }
    set_message_type(type);
    get_accessible()->set_name(name);
    signal_response().connect([this](int response) {
        // Any other response, such as the toolkit's negative ids, runs nothing. For example,
        // response 2 runs m_actions[1], the second button.
        if (response >= 1 && static_cast<std::size_t>(response) <= m_actions.size()) {
            m_actions[static_cast<std::size_t>(response) - 1]();
        }
    });
    m_text.show();
    // No-show-all keeps a parent's show_all from revealing the bar; Show clears it and Hide sets
    // it again.
    set_no_show_all(true);
    hide();
}

void MessageBar::Show(const std::string& text) {
    m_text.set_text(text);
    set_no_show_all(false);
    show_all();
}

void MessageBar::Hide() {
    hide();
    set_no_show_all(true);
}

} // namespace vantorel
