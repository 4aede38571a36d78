/*
 * Wraps a combo box over a ProfileNameStore model and reports only user-made changes to the
 * handler. Clear, Add and Select each hold a SignalGuard on m_quiet, and OnChanged calls the
 * handler only while m_quiet is zero. Index-based reads go through Count and Text, which treat any
 * out-of-range index as empty.
 */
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
    // Cells show the store's display column, while Text and Texts read back the stored names
    // themselves.
    add_attribute(renderer->property_text(), m_names.DisplayColumn());
    signal_changed().connect(sigc::mem_fun(*this, &ProfileSelector::OnChanged));
    // An empty selector stays reachable from the keyboard, like any other control.
    set_button_sensitivity(Gtk::SENSITIVITY_ON);
}

void ProfileSelector::OnChanged() {
    // A change made while any guard holds m_quiet, or with no handler set, is dropped.
    if (m_quiet == 0 && m_handler) {
        m_handler();
    }
}

void ProfileSelector::Clear() {
    SignalGuard quiet(m_quiet);
    m_names.Model()->clear();
}

void ProfileSelector::Add(const std::string& text) {
    SignalGuard quiet(m_quiet);
    m_names.Insert(text);
}

int ProfileSelector::Count() const {
    return static_cast<int>(m_names.Model()->children().size());
}

std::string ProfileSelector::Text(int index) const {
    // With nothing selected, Selected gives -1, so SelectedText returns empty text through this
    // check.
    if (index < 0 || index >= Count()) {
        return {};
    }
    return m_names.Name(m_names.Model()->children()[static_cast<unsigned>(index)]);
}

int ProfileSelector::Selected() const {
    return get_active_row_number();
}

void ProfileSelector::Select(int index) {
    SignalGuard quiet(m_quiet);
    // An index such as -1 or Count() clears the selection instead of failing.
    if (index < 0 || index >= Count()) {
        unset_active();
    } else {
        set_active(index);
    }
}

int ProfileSelector::Find(const std::string& text) const {
    // Compares stored names byte for byte, so "Home" does not find "home".
    for (int i = 0; i < Count(); ++i) {
        if (Text(i) == text) {
            return i;
        }
    }
    return -1;
}

std::string ProfileSelector::SelectedText() const {
    return Text(Selected());
}

std::vector<std::string> ProfileSelector::Texts() const {
    return m_names.Names();
}

} // namespace vantorel
