#pragma once

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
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
// nothing. The ten texts are not validated: every one may be empty.
//
// Below them, a part that opens on demand ("Variants and custom fields", after
// the last name in the tab order) holds what the profile keeps in
// profiles.ini: up to five more titles and five more descriptions, and the
// custom fields as "name=value" lines. Of these only the custom fields can be
// wrong; AcceptExtras() says so in the dialog, and the opener runs the dialog
// again until they are right or the user gives up.
//
// The category and subcategory are drop-downs whose lists come from choices
// (the opener builds them from the loaded database); any other text may be
// typed. The subcategory list follows the category, and a quiet line says so
// when the pair matches no cond, so that every directory uses its defaults.
class CProfileData : public Gtk::Dialog {
public:
    // With extrasSaved false (profiles.ini could not be read, so it is not
    // written), the extras part shows the extras but cannot change them, and
    // says why.
    explicit CProfileData(Gtk::Window& parent, CategoryChoices choices = CategoryChoices(), bool extrasSaved = true);

    // Puts members 1 to 10 of values into the dialog (the sent set is not used).
    void SetProfile(const CProfile& values);
    // Members 1 to 10 as the dialog holds them now, exactly as typed, with an
    // empty sent set. A field the user left alone gives back the bytes it was
    // given, also when they are not valid UTF-8.
    // The profile also carries its extras as the dialog holds them, or those
    // it was given while the custom fields are not right (see AcceptExtras).
    CProfile GetProfile() const;

    // Whether the custom fields are right. When they are not, it opens the
    // extras part, says there what is wrong, and puts the focus on them.
    bool AcceptExtras();

protected:
    bool on_focus(Gtk::DirectionType direction) override;

private:
    static constexpr size_t kVisibleFields = 8;
    static constexpr size_t kFields = 10;

    void BuildFields();
    void BuildCategoryDropDowns(int row);
    void BuildExtras(bool saved);
    void BuildVariantColumn(Gtk::Box& column, const char* heading, const char* accessibleName,
                            std::array<Gtk::Entry, 5>& entries, int widthChars);
    // Puts extras into the extras part, and reads them back from it: the
    // variants from the entries (empty ones left out; more than five given
    // ones are kept after them), the custom fields from their lines (false
    // with the reason in problem when these are wrong).
    void ShowExtras(const ProfileExtras& extras);
    bool ReadExtras(ProfileExtras& extras, std::string& problem) const;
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

    // The extras part.
    static constexpr size_t kVariants = 5;
    Gtk::Expander m_more;
    Gtk::Box m_moreBox;
    Gtk::Box m_variantColumns;
    Gtk::Box m_titleColumn;
    Gtk::Box m_descriptionColumn;
    std::array<Gtk::Entry, kVariants> m_titleVariants;
    std::array<Gtk::Entry, kVariants> m_descriptionVariants;
    Gtk::Label m_fieldsLabel;
    Gtk::ScrolledWindow m_fieldsScroller;
    Gtk::TextView m_fieldsView;
    Gtk::Label m_extrasProblem;
    Gtk::Label m_extrasNotSaved;
    ProfileExtras m_givenExtras;
};

} // namespace vantorel
