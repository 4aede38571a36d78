/*
 * Wraps a combo box over a list store that keeps each profile name twice: the raw bytes, which
 * lookups and GetText use, and a valid UTF-8 copy for display. AddString keeps the rows sorted
 * without regard to ASCII case. Calls that change the rows or the selection hold a SignalGuard on
 * m_quiet, and OnChanged calls the handler only while m_quiet is zero.
 */
#include "mainwindow/ProfileSelector.h"

#include "mainwindow/SignalGuard.h"

#include <gtkmm/cellrenderertext.h>

namespace vantorel {

// Compares byte by byte, folding only ASCII A to Z to lower case; bytes of 128 and up compare as
// unsigned values. A prefix sorts first, so "ab" against "AbC" returns -1.
int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// g_utf8_make_valid replaces invalid sequences so the renderer always gets valid UTF-8, while the
// raw column keeps the bytes exactly as given.
Glib::ustring DisplayText(const std::string& raw) {
    gchar* valid = g_utf8_make_valid(raw.c_str(), static_cast<gssize>(raw.size()));
    Glib::ustring text(valid);
    g_free(valid);
    return text;
}

} // namespace

ProfileSelector::ProfileSelector() : m_store(Gtk::ListStore::create(m_columns)) {
    set_model(m_store);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    pack_start(*renderer, true);
    // The renderer shows only the display column; the raw column is never shown.
    add_attribute(renderer->property_text(), m_columns.display);
    signal_changed().connect(sigc::mem_fun(*this, &ProfileSelector::OnChanged));
}

void ProfileSelector::OnChanged() {
    // Changes made by ResetContent, AddString or SetCurSel run under a guard, so only selection
    // changes made outside them reach the handler.
    if (m_quiet == 0 && m_handler) {
        m_handler();
    }
}

void ProfileSelector::ResetContent() {
    SignalGuard quiet(m_quiet);
    m_store->clear();
}

void ProfileSelector::AddString(const std::string& text) {
    SignalGuard quiet(m_quiet);
    auto children = m_store->children();
    auto position = children.begin();
    while (position != children.end()) {
        const std::string existing = (*position)[m_columns.raw];
        // Stops at the first row that sorts after text, so a new name goes after any equal ones,
        // case-only duplicates included; the scan is linear in the row count.
        if (CompareIgnoringCase(text, existing) < 0) {
            break;
        }
        ++position;
    }
    // insert puts the row before position, so append is used when the scan ran off the end.
    auto row = position == children.end() ? m_store->append() : m_store->insert(position);
    (*row)[m_columns.raw] = text;
    (*row)[m_columns.display] = DisplayText(text);
}

int ProfileSelector::GetCount() const {
    return static_cast<int>(m_store->children().size());
}

std::string ProfileSelector::GetText(int index) const {
    // Any out-of-range index, -1 for no selection included, gives an empty string, which is what
    // GetSelectedText returns when nothing is active.
    if (index < 0 || index >= GetCount()) {
        return {};
    }
    return (*m_store->children()[static_cast<unsigned>(index)])[m_columns.raw];
}

int ProfileSelector::GetCurSel() const {
    return get_active_row_number();
}

void ProfileSelector::SetCurSel(int index) {
    SignalGuard quiet(m_quiet);
    // An index outside 0 to count-1 clears the selection rather than failing.
    if (index < 0 || index >= GetCount()) {
        unset_active();
    } else {
        set_active(index);
    }
}

// Compares the raw bytes exactly, unlike the case-folded sort order, so "acme" does not find
// "Acme"; returns -1 when absent.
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
    std::vector<std::string> texts;
    for (int i = 0; i < GetCount(); ++i) {
        texts.push_back(GetText(i));
    }
    return texts;
}

} // namespace vantorel
