#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "profiles/CProfile.h"
#include "profiles/CategoryChoices.h"

namespace Gtk {
class Window;
} // namespace Gtk

namespace vantorel {

// The "Profile Manager": the dialog in which the user adds, edits and removes
// the profiles of the list it is given (the program's one list, which the
// submission session owns). Every change reaches the list at once; closing the
// dialog undoes nothing and writes nothing.
//
// The dialog's window exists only while DoModal() runs. Its list shows one
// entry per profile name, sorted with letter case ignored; an entry stands for
// the first profile that bears its text.
class CProfilesConfigurator {
public:
    explicit CProfilesConfigurator(CProfileList& profiles);
    ~CProfilesConfigurator();
    CProfilesConfigurator(const CProfilesConfigurator&) = delete;
    CProfilesConfigurator& operator=(const CProfilesConfigurator&) = delete;

    CProfileList& GetProfiles() { return m_profiles; }
    const CProfileList& GetProfiles() const { return m_profiles; }

    // What the "Profile Data" dialog offers as categories and subcategories
    // from now on (the built-in categories until this is called). The opener
    // sets it from the loaded database before DoModal().
    void SetCategoryChoices(CategoryChoices choices) { m_categoryChoices = std::move(choices); }
    // Whether the variants and custom fields can be saved (profiles.ini could
    // be read at start); when not, "Profile Data" shows them without letting
    // them be changed, and says why.
    void SetExtrasSaved(bool saved) { m_extrasSaved = saved; }

    // Shows the dialog modally over parent until "Close", Esc or the close box
    // ends it, and returns the Gtk::ResponseType it ended with. Does nothing
    // (returns Gtk::RESPONSE_NONE) while the dialog is already shown.
    int DoModal(Gtk::Window& parent);

    // The dialog's commands ("Add", "Edit", "Remove"). They act only while the
    // dialog is shown; "Edit" and "Remove" need a selected entry. "Add" and
    // "Edit" run the "Profile Data" dialog over this one.
    void OnAdd();
    void OnEdit();
    void OnRemove();

private:
    class Dialog;

    // Runs the "Profile Data" dialog on values; true, with the values the user
    // confirmed, when it ended with "OK".
    bool EditProfileData(CProfile& values);

    CProfileList& m_profiles;
    CategoryChoices m_categoryChoices;
    bool m_extrasSaved = true;
    Dialog* m_dialog = nullptr; // while shown: the dialog, which DoModal() owns
};

} // namespace vantorel
