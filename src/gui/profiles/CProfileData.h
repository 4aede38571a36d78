#pragma once

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <array>
#include <string>

#include "profiles/CProfile.h"
#include "profiles/CategoryChoices.h"

namespace vantorel {

// The "Profile Data" dialog: the ten texts of one profile. The opener sets the
// texts, runs the dialog and, when run() answers Gtk::RESPONSE_OK, reads them
// back; any other answer (Cancel, Esc, the close box) means the user changed
// nothing. Nothing is validated: every text may be empty.
//
// The category and subcategory are drop-downs whose lists come from choices
// (the opener builds them from the loaded database); any other text may be
// typed. The subcategory list follows the category, and a quiet line says so
// when the pair matches no cond, so that every directory uses its defaults.
class CProfileData : public Gtk::Dialog {
public:
    explicit CProfileData(Gtk::Window& parent, CategoryChoices choices = CategoryChoices());

    // Puts members 1 to 10 of values into the dialog (the sent set is not used).
    void SetProfile(const CProfile& values);
    // Members 1 to 10 as the dialog holds them now, exactly as typed, with an
    // empty sent set. A field the user left alone gives back the bytes it was
    // given, also when they are not valid UTF-8.
    CProfile GetProfile() const;

protected:
    bool on_focus(Gtk::DirectionType direction) override;

private:
    static constexpr size_t kVisibleFields = 8;
    static constexpr size_t kFields = 10;

    void BuildFields();
    void BuildCategoryDropDowns(int row);
    // The text of member i as GetProfile() gives it back.
    std::string FieldText(size_t i) const;
    // Refills the subcategory list for the category shown now.
    void OnCategoryChanged();
    // Shows the hint exactly when the pair shown now matches no cond.
    void UpdateHint();

    Gtk::Frame m_frame;
    Gtk::Grid m_grid;
    std::array<Gtk::Label, kVisibleFields> m_labels;
    std::array<Gtk::Entry, kVisibleFields> m_entries;
    Gtk::Label m_labelCategory;
    Gtk::Label m_labelSubcategory;
    Gtk::ComboBoxText m_comboCategory;
    Gtk::ComboBoxText m_comboSubcategory;
    Gtk::Label m_hint;
    CategoryChoices m_choices;
    Gtk::Button* m_buttonOk = nullptr;
    Gtk::Button* m_buttonCancel = nullptr;

    // The text field of each of members 1 to 10, and the bytes it was given.
    // The category and subcategory fields are their drop-downs' entries.
    std::array<Gtk::Entry*, kFields> m_fields{};
    std::array<std::string, kFields> m_given;
};

} // namespace vantorel
