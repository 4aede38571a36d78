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

CProfileData::CProfileData(Gtk::Window& parent, CategoryChoices choices, bool extrasSaved)
    : Gtk::Dialog("Profile Data", parent, true), m_frame("Profile details"), m_labelCategory("_Category:", true),
      m_labelSubcategory("_Subcategory:", true), m_comboCategory(true), m_comboSubcategory(true),
      m_choices(std::move(choices)), m_more("_Variants and custom fields", true),
      m_moreBox(Gtk::ORIENTATION_VERTICAL, 6), m_variantColumns(Gtk::ORIENTATION_HORIZONTAL, 12),
      m_titleColumn(Gtk::ORIENTATION_VERTICAL, 4), m_descriptionColumn(Gtk::ORIENTATION_VERTICAL, 4),
      m_fieldsLabel("Custom _fields, one a line as name=value (#name# in a directory's value):", true) {
    set_resizable(false);
    set_border_width(6);

    m_grid.set_row_spacing(6);
    m_grid.set_column_spacing(12);
    m_grid.set_border_width(8);
    m_frame.add(m_grid);
    get_content_area()->pack_start(m_frame, Gtk::PACK_EXPAND_WIDGET);

    BuildFields();
    BuildCategoryDropDowns(GridRow(kRowsBeforeCategories - 1) + 1);
    BuildExtras(extrasSaved);

    m_buttonOk = add_button("OK", Gtk::RESPONSE_OK);
    m_buttonCancel = add_button("Cancel", Gtk::RESPONSE_CANCEL);
    set_default_response(Gtk::RESPONSE_OK);
    if (auto* buttons = dynamic_cast<Gtk::ButtonBox*>(m_buttonOk->get_parent())) {
        buttons->set_layout(Gtk::BUTTONBOX_CENTER);
    }

    get_content_area()->show_all();
    // The extras are hidden while their part is closed, so that nothing in it
    // takes the focus then.
    m_moreBox.set_visible(m_more.get_expanded());
    m_more.property_expanded().signal_changed().connect([this] { m_moreBox.set_visible(m_more.get_expanded()); });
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

void CProfileData::BuildVariantColumn(Gtk::Box& column, const char* heading, const char* accessibleName,
                                      std::array<Gtk::Entry, kVariants>& entries, int widthChars) {
    auto* label = Gtk::make_managed<Gtk::Label>(heading);
    label->set_xalign(0.0F);
    column.pack_start(*label, Gtk::PACK_SHRINK);
    for (size_t i = 0; i < entries.size(); ++i) {
        SetUpTextField(entries[i], std::string(accessibleName) + " " + std::to_string(i + 1));
        entries[i].set_width_chars(widthChars);
        column.pack_start(entries[i], Gtk::PACK_SHRINK);
    }
    m_variantColumns.pack_start(column, Gtk::PACK_EXPAND_WIDGET);
}

void CProfileData::BuildExtras(bool saved) {
    if (!saved) {
        m_extrasNotSaved.set_text("profiles.ini could not be read when Vantorel started, so the variants and custom "
                                  "fields cannot be changed until it is started again with a readable file.");
        m_extrasNotSaved.set_xalign(0.0F);
        m_extrasNotSaved.set_line_wrap(true);
        m_extrasNotSaved.set_max_width_chars(60);
        m_moreBox.pack_start(m_extrasNotSaved, Gtk::PACK_SHRINK);
        m_variantColumns.set_sensitive(false);
        m_fieldsView.set_editable(false);
    }
    // Titles first, then descriptions, each top to bottom: the tab order
    // follows the two columns.
    BuildVariantColumn(m_titleColumn, "More link titles:", "Title variant", m_titleVariants, 24);
    BuildVariantColumn(m_descriptionColumn, "More site descriptions:", "Description variant", m_descriptionVariants,
                       32);
    m_moreBox.pack_start(m_variantColumns, Gtk::PACK_SHRINK);

    m_fieldsLabel.set_xalign(0.0F);
    m_fieldsLabel.set_mnemonic_widget(m_fieldsView);
    m_fieldsView.get_accessible()->set_name("Custom fields");
    // Tab leaves the text for the next control; Enter starts a new line.
    m_fieldsView.set_accepts_tab(false);
    m_fieldsView.set_monospace(true);
    m_fieldsScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    m_fieldsScroller.set_shadow_type(Gtk::SHADOW_IN);
    m_fieldsScroller.set_size_request(-1, 96);
    m_fieldsScroller.add(m_fieldsView);
    m_moreBox.pack_start(m_fieldsLabel, Gtk::PACK_SHRINK);
    m_moreBox.pack_start(m_fieldsScroller, Gtk::PACK_EXPAND_WIDGET);

    // Says what is wrong with the custom fields; shown only then.
    m_extrasProblem.set_xalign(0.0F);
    m_extrasProblem.set_line_wrap(true);
    m_extrasProblem.set_max_width_chars(60);
    m_extrasProblem.set_no_show_all(true);
    m_moreBox.pack_start(m_extrasProblem, Gtk::PACK_SHRINK);

    m_moreBox.set_border_width(8);
    m_more.get_accessible()->set_name("Variants and custom fields");
    m_more.add(m_moreBox);
    m_more.set_margin_top(6);
    get_content_area()->pack_start(m_more, Gtk::PACK_SHRINK);
}

void CProfileData::ShowExtras(const ProfileExtras& extras) {
    const std::pair<const std::vector<std::string>*, std::array<Gtk::Entry, kVariants>*> lists[] = {
        {&extras.titleVariants, &m_titleVariants}, {&extras.descriptionVariants, &m_descriptionVariants}};
    for (const auto& [texts, entries] : lists) {
        for (size_t i = 0; i < kVariants; ++i) {
            (*entries)[i].set_text(i < texts->size() ? (*texts)[i] : std::string());
        }
    }
    m_fieldsView.get_buffer()->set_text(FormatCustomFieldLines(extras.fields));
    m_extrasProblem.hide();
    // A profile that has extras shows them at once.
    m_more.set_expanded(!extras.titleVariants.empty() || !extras.descriptionVariants.empty() ||
                        !extras.fields.empty());
}

bool CProfileData::ReadExtras(ProfileExtras& extras, std::string& problem) const {
    extras = m_givenExtras;
    const std::pair<std::vector<std::string>*, const std::array<Gtk::Entry, kVariants>*> lists[] = {
        {&extras.titleVariants, &m_titleVariants}, {&extras.descriptionVariants, &m_descriptionVariants}};
    for (const auto& [texts, entries] : lists) {
        // Variants beyond the fifth (written into the file by hand) are not
        // shown and stay as they are, after the ones shown.
        std::vector<std::string> read;
        for (const Gtk::Entry& entry : *entries) {
            if (!entry.get_text().empty()) {
                read.push_back(entry.get_text());
            }
        }
        if (texts->size() > kVariants) {
            read.insert(read.end(), texts->begin() + kVariants, texts->end());
        }
        *texts = std::move(read);
    }
    const std::string lines = m_fieldsView.get_buffer()->get_text();
    // Untouched lines stand for the fields as given, also a value that holds
    // a line break (possible in the file, not in one line of the editor).
    if (lines == FormatCustomFieldLines(m_givenExtras.fields)) {
        return true;
    }
    return ParseCustomFieldLines(lines, extras.fields, problem);
}

bool CProfileData::AcceptExtras() {
    ProfileExtras extras;
    std::string problem;
    if (ReadExtras(extras, problem)) {
        m_extrasProblem.hide();
        return true;
    }
    m_more.set_expanded(true);
    m_extrasProblem.set_text(problem);
    m_extrasProblem.show();
    set_focus(m_fieldsView);
    return false;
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
    m_givenExtras = values.Extras();
    ShowExtras(m_givenExtras);
}

CProfile CProfileData::GetProfile() const {
    CProfile values;
    for (size_t i = 0; i < kFields; ++i) {
        values.*kMembers[i] = FieldText(i);
    }
    ProfileExtras extras;
    std::string problem;
    values.SetExtras(ReadExtras(extras, problem) ? std::move(extras) : m_givenExtras);
    return values;
}

bool CProfileData::on_focus(Gtk::DirectionType direction) {
    // The expander's title, then what it holds when it is open.
    return MoveFocusInOrder(*this, {m_buttonOk, m_buttonCancel, &m_frame, &m_more, &m_moreBox}, direction) ||
           Gtk::Dialog::on_focus(direction);
}

} // namespace vantorel
