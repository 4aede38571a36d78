#include "profiles/CProfileData.h"

#include <atkmm/object.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <utility>

#include "profiles/ProfileDialogSupport.h"

namespace vantorel {

namespace {

// Members 1 to 10 of a profile, in their order.
constexpr std::array<std::string CProfile::*, 10> kMembers = {
    &CProfile::m_strName,      &CProfile::m_strUrl,         &CProfile::m_strLinkTitle, &CProfile::m_strDescription,
    &CProfile::m_strCategory,  &CProfile::m_strSubcategory, &CProfile::m_strKeywords,  &CProfile::m_strEmail,
    &CProfile::m_strFirstName, &CProfile::m_strLastName};

constexpr size_t kCategoryField = 4;
constexpr size_t kSubcategoryField = 5;

struct VisibleField {
    const char* label;
    size_t member; // index into kMembers
};

// The text rows, top to bottom; this is also their tab order. The category
// and subcategory rows, and the hint below them, come after the first
// kRowsBeforeCategories of them.
constexpr std::array<VisibleField, 8> kRows = {{{"Profile name:", 0},
                                                {"URL:", 1},
                                                {"Link title:", 2},
                                                {"Site description:", 3},
                                                {"Keywords:", 6},
                                                {"Email:", 7},
                                                {"First name:", 8},
                                                {"Last name:", 9}}};
constexpr size_t kRowsBeforeCategories = 4;
constexpr int kCategoryRows = 3; // category, subcategory, hint

constexpr char kNoMatchHint[] = "No directory has values of its own for this category and subcategory: "
                                "the directories will use their default values.";

int GridRow(size_t row) {
    return static_cast<int>(row < kRowsBeforeCategories ? row : row + kCategoryRows);
}

// "Profile name:" names its entry "Profile name" for assistive technology,
// and "_Category:" names its drop-down "Category".
Glib::ustring AccessibleName(std::string label) {
    label.erase(std::remove(label.begin(), label.end(), '_'), label.end());
    return label.empty() || label.back() != ':' ? label : label.substr(0, label.size() - 1);
}

// A single-line text field of the dialog.
void SetUpTextField(Gtk::Entry& entry, const std::string& label) {
    entry.get_accessible()->set_name(AccessibleName(label));
    // Enter in any field presses "OK".
    entry.set_activates_default(true);
    // A single-line field: pasted text ends at its first line break, so no
    // profile text can hold one (the state file is line based).
    entry.property_truncate_multiline() = true;
    entry.set_hexpand(true);
    entry.set_width_chars(32);
}

// Tab goes from a drop-down's entry straight to the next row, as from any
// other field; the list opens with the mouse or Alt+Down.
void KeepArrowOutOfTabOrder(Gtk::ComboBox& comboBox) {
    // The entry and the arrow button share a box inside the combo box.
    if (auto* box = dynamic_cast<Gtk::Container*>(comboBox.get_entry()->get_parent())) {
        for (Gtk::Widget* child : box->get_children()) {
            if (dynamic_cast<Gtk::ToggleButton*>(child) != nullptr) {
                child->set_can_focus(false);
            }
        }
    }
}

} // namespace

CProfileData::CProfileData(Gtk::Window& parent, CategoryChoices choices)
    : Gtk::Dialog("Profile Data", parent, true), m_frame("Profile details"), m_labelCategory("_Category:", true),
      m_labelSubcategory("_Subcategory:", true), m_comboCategory(true), m_comboSubcategory(true),
      m_choices(std::move(choices)) {
    set_resizable(false);
    set_border_width(6);

    m_grid.set_row_spacing(6);
    m_grid.set_column_spacing(12);
    m_grid.set_border_width(8);
    m_frame.add(m_grid);
    get_content_area()->pack_start(m_frame, Gtk::PACK_EXPAND_WIDGET);

    BuildFields();
    BuildCategoryDropDowns(GridRow(kRowsBeforeCategories - 1) + 1);

    m_buttonOk = add_button("OK", Gtk::RESPONSE_OK);
    m_buttonCancel = add_button("Cancel", Gtk::RESPONSE_CANCEL);
    set_default_response(Gtk::RESPONSE_OK);
    if (auto* buttons = dynamic_cast<Gtk::ButtonBox*>(m_buttonOk->get_parent())) {
        buttons->set_layout(Gtk::BUTTONBOX_CENTER);
    }

    get_content_area()->show_all();
    // "OK" is the first stop of the tab order and has the focus on opening.
    set_focus(*m_buttonOk);
}

void CProfileData::BuildFields() {
    for (size_t row = 0; row < kRows.size(); ++row) {
        Gtk::Label& label = m_labels[row];
        Gtk::Entry& entry = m_entries[row];
        label.set_text(kRows[row].label);
        label.set_xalign(0.0F);
        label.set_mnemonic_widget(entry);
        SetUpTextField(entry, kRows[row].label);
        m_grid.attach(label, 0, GridRow(row), 1, 1);
        m_grid.attach(entry, 1, GridRow(row), 1, 1);
        m_fields[kRows[row].member] = &entry;
    }
}

void CProfileData::BuildCategoryDropDowns(int row) {
    const std::pair<Gtk::Label*, Gtk::ComboBoxText*> rows[] = {{&m_labelCategory, &m_comboCategory},
                                                               {&m_labelSubcategory, &m_comboSubcategory}};
    for (const auto& [label, combo] : rows) {
        label->set_xalign(0.0F);
        label->set_mnemonic_widget(*combo->get_entry());
        SetUpTextField(*combo->get_entry(), label->get_label());
        KeepArrowOutOfTabOrder(*combo);
        m_grid.attach(*label, 0, row, 1, 1);
        m_grid.attach(*combo, 1, row, 1, 1);
        ++row;
    }
    m_fields[kCategoryField] = m_comboCategory.get_entry();
    m_fields[kSubcategoryField] = m_comboSubcategory.get_entry();
    for (const std::string& category : m_choices.Categories()) {
        m_comboCategory.append(DisplayableText(category));
    }

    // The hint never takes the focus and never blocks "OK"; it is shown only
    // while the pair matches no cond.
    m_hint.set_text(kNoMatchHint);
    m_hint.set_xalign(0.0F);
    m_hint.set_line_wrap(true);
    m_hint.set_max_width_chars(40);
    m_hint.get_style_context()->add_class("dim-label");
    m_hint.set_no_show_all(true);
    m_grid.attach(m_hint, 1, row, 1, 1);

    m_comboCategory.get_entry()->signal_changed().connect(sigc::mem_fun(*this, &CProfileData::OnCategoryChanged));
    m_comboSubcategory.get_entry()->signal_changed().connect(sigc::mem_fun(*this, &CProfileData::UpdateHint));
    OnCategoryChanged();
}

void CProfileData::OnCategoryChanged() {
    // Clearing the list leaves the typed or chosen subcategory as it is.
    m_comboSubcategory.remove_all();
    for (const std::string& subcategory : m_choices.Subcategories(FieldText(kCategoryField))) {
        m_comboSubcategory.append(DisplayableText(subcategory));
    }
    UpdateHint();
}

void CProfileData::UpdateHint() {
    m_hint.set_visible(!m_choices.MatchesAnyCond(FieldText(kCategoryField), FieldText(kSubcategoryField)));
}

std::string CProfileData::FieldText(size_t i) const {
    std::string text = m_fields[i]->get_text();
    // An untouched field holds the displayable form of what it was given;
    // it stands for the original bytes then.
    if (text == DisplayableText(m_given[i]).raw()) {
        return m_given[i];
    }
    return text;
}

void CProfileData::SetProfile(const CProfile& values) {
    for (size_t i = 0; i < kFields; ++i) {
        m_given[i] = values.*kMembers[i];
        m_fields[i]->set_text(DisplayableText(m_given[i]));
    }
}

CProfile CProfileData::GetProfile() const {
    CProfile values;
    for (size_t i = 0; i < kFields; ++i) {
        values.*kMembers[i] = FieldText(i);
    }
    return values;
}

bool CProfileData::on_focus(Gtk::DirectionType direction) {
    return MoveFocusInOrder(*this, {m_buttonOk, m_buttonCancel, &m_frame}, direction) ||
           Gtk::Dialog::on_focus(direction);
}

} // namespace vantorel
