/*
 * Shows the warnings of the session's latest page fill in an info bar, and hides it when a
 * directory opens or a fill has no warnings. It registers with the session on construction and
 * unregisters on destruction.
 */
#include "mainwindow/FieldGuardBar.h"

#include <atkmm/object.h>
#include <gtkmm/container.h>

namespace vantorel {

FieldGuardBar::FieldGuardBar(SubmissionSession& session) : m_session(session) {
    m_bar.set_message_type(Gtk::MESSAGE_INFO);
    m_bar.set_show_close_button(true);
    m_bar.get_accessible()->set_name("Field check");
    m_text.set_xalign(0.0F);
    m_text.set_line_wrap(true);
    m_text.set_selectable(false);
    if (auto* content = dynamic_cast<Gtk::Container*>(m_bar.get_content_area())) {
        content->add(m_text);
    }
    m_text.show();
    // The close button's response only hides the bar; the next fill with warnings shows it again.
    m_bar.signal_response().connect([this](int) { m_bar.hide(); });
    // The window shows its children at start; the bar waits for a finding.
    m_bar.set_no_show_all(true);
    m_session.AddObserver(*this);
}

FieldGuardBar::~FieldGuardBar() {
    // Unregistering here stops the session from keeping a reference to this bar once it is
    // destroyed.
    m_session.RemoveObserver(*this);
}

std::string FieldGuardBar::Text() const {
    // A hidden bar reports empty text even though the label keeps the last warnings.
    return m_bar.get_visible() ? std::string(m_text.get_text()) : std::string();
}

void FieldGuardBar::OnDirectoryOpened(const std::string&, const std::string&, const std::string&) {
    m_bar.hide();
}

void FieldGuardBar::OnPageFilled(const FillResult& result) {
    if (result.warnings.empty()) {
        m_bar.hide();
        return;
    }
    m_text.set_text(result.warnings);
    m_bar.show();
}

} // namespace vantorel
