#include "mainwindow/ProfileSelector.h"

#include "widgets/SignalGuard.h"

#include <gtkmm/cellrenderertext.h>

namespace vantorel {

ProfileSelector::ProfileSelector() {
    set_model(m_names.Model());
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    // A long name is cut short with an ellipsis instead of widening the selector.
    renderer->property_ellipsize() = Pango::ELLIPSIZE_END;
    pack_start(*renderer, true);
    add_attribute(renderer->property_text(), m_names.DisplayColumn());
    signal_changed().connect(sigc::mem_fun(*this, &ProfileSelector::OnChanged));
    // An empty selector stays reachable from the keyboard, like any other control.
    set_button_sensitivity(Gtk::SENSITIVITY_ON);
}

void ProfileSelector::OnChanged() {
    if (m_quiet == 0 && m_handler) {
        m_handler();
    }
}

void ProfileSelector::ResetContent() {
    SignalGuard quiet(m_quiet);
    m_names.Model()->clear();
}

void ProfileSelector::AddString(const std::string& text) {
    SignalGuard quiet(m_quiet);
    m_names.Insert(text);
}

int ProfileSelector::GetCount() const {
    return static_cast<int>(m_names.Model()->children().size());
}

std::string ProfileSelector::GetText(int index) const {
    if (index < 0 || index >= GetCount()) {
        return {};
    }
    return m_names.Name(m_names.Model()->children()[static_cast<unsigned>(index)]);
}

int ProfileSelector::GetCurSel() const {
    return get_active_row_number();
}

void ProfileSelector::SetCurSel(int index) {
    SignalGuard quiet(m_quiet);
    if (index < 0 || index >= GetCount()) {
        unset_active();
    } else {
        set_active(index);
    }
}

int ProfileSelector::FindStringExact(const std::string& text) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (GetText(i) == text) {
            return i;
        }
    }
    return -1;
}

std::string ProfileSelector::GetSelectedText() const {
    return GetText(GetCurSel());
}

std::vector<std::string> ProfileSelector::GetAllTexts() const {
    return m_names.Names();
}

} // namespace vantorel
