#include "profiles/CProfileData.h"
#include "profiles/ProfileNameOrder.h"

#include <atkmm/object.h>
#include <gtkmm/buttonbox.h>

#include <algorithm>
#include <vector>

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

// The visible rows, top to bottom; this is also their tab order.
constexpr std::array<VisibleField, 8> kRows = {{{"Profile name:", 0},
                                                {"URL:", 1},
                                                {"Link title:", 2},
                                                {"Site description:", 3},
                                                {"Keywords:", 6},
                                                {"Email:", 7},
                                                {"First name:", 8},
                                                {"Last name:", 9}}};

// The categories offered by the (hidden) category drop-down, in the order they
// are added; the drop-down shows them sorted.
constexpr std::array<const char*, 46> kCategories = {"Accounting",
                                                     "Aerospace and Defense",
                                                     "Agriculture and Forestry",
                                                     "Arts",
                                                     "Entertainment",
                                                     "Associations",
                                                     "Automotive",
                                                     "Biotechnology and Pharmaceuticals",
                                                     "Business",
                                                     "Society",
                                                     "Business Services",
                                                     "Chemicals",
                                                     "Construction and Maintenance",
                                                     "Consumer Goods and Services",
                                                     "Cooperatives",
                                                     "Customer Service",
                                                     "Directories",
                                                     "E-Commerce",
                                                     "Education and Training",
                                                     "Electronics and Electrical",
                                                     "Employment",
                                                     "Energy and Environment",
                                                     "Financial Services",
                                                     "Food and Related Products",
                                                     "Healthcare",
                                                     "Hospitality",
                                                     "Human Resources",
                                                     "Industrial Goods and Services",
                                                     "Information Technology",
                                                     "International Business and Trade",
                                                     "Investing",
                                                     "Major Companies",
                                                     "Management",
                                                     "Marketing and Advertising",
                                                     "Mining and Drilling",
                                                     "News and Media",
                                                     "Opportunities",
                                                     "Publishing and Printing",
                                                     "Real Estate",
                                                     "Resources",
                                                     "Retail Trade",
                                                     "Small Business",
                                                     "Telecommunications",
                                                     "Textiles and Nonwovens",
                                                     "Transportation and Logistics",
                                                     "Wholesale Trade"};

// "Profile name:" names its entry "Profile name" for assistive technology.
Glib::ustring AccessibleName(const std::string& label) {
    return label.empty() || label.back() != ':' ? label : label.substr(0, label.size() - 1);
}

} // namespace

CProfileData::CProfileData(Gtk::Window& parent)
    : Gtk::Dialog("Profile Data", parent, true), m_frame("Profile details"), m_labelCategory("Category:"),
      m_labelSubcategory("Subcategory:"), m_comboCategory(true), m_comboSubcategory(true) {
    set_resizable(false);
    set_border_width(6);

    m_grid.set_row_spacing(6);
    m_grid.set_column_spacing(12);
    m_grid.set_border_width(8);
    m_frame.add(m_grid);
    get_content_area()->pack_start(m_frame, Gtk::PACK_EXPAND_WIDGET);

    BuildFields();
    BuildCategoryDropDowns();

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
        entry.get_accessible()->set_name(AccessibleName(kRows[row].label));
        // Enter in any field presses "OK".
        entry.set_activates_default(true);
        // A single-line field: pasted text ends at its first line break, so no
        // profile text can hold one (the state file is line based).
        entry.property_truncate_multiline() = true;
        entry.set_hexpand(true);
        entry.set_width_chars(32);
        m_grid.attach(label, 0, static_cast<int>(row), 1, 1);
        m_grid.attach(entry, 1, static_cast<int>(row), 1, 1);
        m_fields[kRows[row].member] = &entry;
    }
}

void CProfileData::BuildCategoryDropDowns() {
    // The category and subcategory are never shown to the user; they sit in
    // hidden drop-downs so that they come back exactly as they were given.
    const int row = static_cast<int>(kRows.size());
    m_grid.attach(m_labelCategory, 0, row, 1, 1);
    m_grid.attach(m_comboCategory, 1, row, 1, 1);
    m_grid.attach(m_labelSubcategory, 0, row + 1, 1, 1);
    m_grid.attach(m_comboSubcategory, 1, row + 1, 1, 1);
    for (Gtk::Widget* hidden : std::initializer_list<Gtk::Widget*>{&m_labelCategory, &m_comboCategory,
                                                                   &m_labelSubcategory, &m_comboSubcategory}) {
        hidden->set_no_show_all(true);
        hidden->hide();
    }
    m_labelCategory.set_mnemonic_widget(m_comboCategory);
    m_labelSubcategory.set_mnemonic_widget(m_comboSubcategory);

    std::vector<std::string> sorted(kCategories.begin(), kCategories.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return CompareProfileNames(a, b) < 0; });
    for (const std::string& category : sorted) {
        m_comboCategory.append(category);
    }
    m_fields[kCategoryField] = m_comboCategory.get_entry();
    m_fields[kSubcategoryField] = m_comboSubcategory.get_entry();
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
        std::string text = m_fields[i]->get_text();
        // An untouched field holds the displayable form of what it was given;
        // give back the original bytes then.
        if (text == DisplayableText(m_given[i]).raw()) {
            text = m_given[i];
        }
        values.*kMembers[i] = std::move(text);
    }
    return values;
}

bool CProfileData::on_focus(Gtk::DirectionType direction) {
    return MoveFocusInOrder(*this, {m_buttonOk, m_buttonCancel, &m_frame}, direction) ||
           Gtk::Dialog::on_focus(direction);
}

} // namespace vantorel
