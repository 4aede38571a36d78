#include "profiles/CProfilesConfigurator.h"

#include <atkmm/object.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "profiles/CProfileData.h"
#include "profiles/ProfileDialogSupport.h"
#include "profiles/ProfileNameStore.h"
#include "widgets/FocusQuietTreeView.h"

namespace vantorel {

// The dialog window itself, alive only while DoModal() runs.
class CProfilesConfigurator::Dialog : public Gtk::Dialog {
public:
    Dialog(CProfilesConfigurator& owner, Gtk::Window& parent);

    ProfileNameStore& Names() { return m_names; }
    // The selected entry and its text; false when none is selected.
    bool GetSelection(Gtk::TreeModel::iterator& row, std::string& name);

protected:
    bool on_focus(Gtk::DirectionType direction) override;

private:
    void BuildList();
    void BuildCommands(CProfilesConfigurator& owner);

    ProfileNameStore m_names;
    Gtk::Grid m_grid;
    Gtk::Frame m_frame;
    Gtk::ScrolledWindow m_scroller;
    FocusQuietTreeView m_list; // nothing is selected until the user selects an entry
    Gtk::Box m_commands;
    Gtk::Button m_buttonAdd;
    Gtk::Button m_buttonEdit;
    Gtk::Button m_buttonRemove;
    Gtk::Button* m_buttonClose = nullptr;
};

CProfilesConfigurator::Dialog::Dialog(CProfilesConfigurator& owner, Gtk::Window& parent)
    : Gtk::Dialog("Profile Manager", parent, true), m_frame("Available profiles"),
      m_commands(Gtk::ORIENTATION_VERTICAL, 6), m_buttonAdd("_Add", true), m_buttonEdit("_Edit", true),
      m_buttonRemove("_Remove", true) {
    set_resizable(false);
    set_border_width(6);
    m_grid.set_column_spacing(12);
    m_grid.set_border_width(4);
    get_content_area()->pack_start(m_grid, Gtk::PACK_EXPAND_WIDGET);

    BuildList();
    BuildCommands(owner);

    m_buttonClose = add_button("Close", Gtk::RESPONSE_CLOSE);
    set_default_response(Gtk::RESPONSE_CLOSE);

    get_content_area()->show_all();
    // "Close" is the first stop of the tab order and has the focus on opening;
    // no entry is selected.
    set_focus(*m_buttonClose);
}

void CProfilesConfigurator::Dialog::BuildList() {
    m_list.set_model(m_names.Model());
    m_list.append_column("", m_names.DisplayColumn());
    m_list.set_headers_visible(false);
    m_list.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
    m_list.get_accessible()->set_name("Available profiles");
    // A double click (row-activated) is deliberately left unhandled: only the
    // buttons act on the list.
    m_scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    m_scroller.set_shadow_type(Gtk::SHADOW_IN);
    m_scroller.set_size_request(190, 160);
    m_scroller.set_border_width(6);
    m_scroller.add(m_list);
    m_frame.add(m_scroller);
    m_frame.set_vexpand(true);
    m_grid.attach(m_frame, 0, 0, 1, 1);
}

void CProfilesConfigurator::Dialog::BuildCommands(CProfilesConfigurator& owner) {
    m_buttonAdd.signal_clicked().connect([&owner] { owner.OnAdd(); });
    m_buttonEdit.signal_clicked().connect([&owner] { owner.OnEdit(); });
    m_buttonRemove.signal_clicked().connect([&owner] { owner.OnRemove(); });
    for (Gtk::Button* button : {&m_buttonAdd, &m_buttonEdit, &m_buttonRemove}) {
        m_commands.pack_start(*button, Gtk::PACK_SHRINK);
    }
    m_commands.set_valign(Gtk::ALIGN_START);
    m_commands.set_margin_top(12);
    m_grid.attach(m_commands, 1, 0, 1, 1);
}

bool CProfilesConfigurator::Dialog::GetSelection(Gtk::TreeModel::iterator& row, std::string& name) {
    row = m_list.get_selection()->get_selected();
    if (!row) {
        return false;
    }
    name = m_names.Name(row);
    return true;
}

bool CProfilesConfigurator::Dialog::on_focus(Gtk::DirectionType direction) {
    return MoveFocusInOrder(*this, {m_buttonClose, &m_scroller, &m_buttonAdd, &m_buttonEdit, &m_buttonRemove},
                            direction) ||
           Gtk::Dialog::on_focus(direction);
}

CProfilesConfigurator::CProfilesConfigurator(CProfileList& profiles) : m_profiles(profiles) {}
CProfilesConfigurator::~CProfilesConfigurator() = default;

int CProfilesConfigurator::DoModal(Gtk::Window& parent) {
    if (m_dialog != nullptr) {
        return Gtk::RESPONSE_NONE;
    }
    Dialog dialog(*this, parent);
    for (const CProfile& profile : m_profiles.Profiles()) {
        dialog.Names().Insert(profile.m_strName);
    }
    m_dialog = &dialog;
    struct Forget {
        Dialog*& shown;
        ~Forget() { shown = nullptr; }
    } forget{m_dialog};
    return dialog.run();
}

bool CProfilesConfigurator::EditProfileData(CProfile& values) {
    CProfileData data(*m_dialog, m_categoryChoices, m_extrasSaved);
    data.SetProfile(values);
    // OK with custom fields that are not right keeps the dialog open; it says why.
    do {
        if (data.run() != Gtk::RESPONSE_OK) {
            return false;
        }
    } while (!data.AcceptExtras());
    values = data.GetProfile();
    return true;
}

void CProfilesConfigurator::OnAdd() {
    if (m_dialog == nullptr) {
        return;
    }
    CProfile profile;
    if (!EditProfileData(profile)) {
        return;
    }
    m_profiles.AddProfile(profile);
    m_dialog->Names().Insert(profile.m_strName);
}

void CProfilesConfigurator::OnEdit() {
    Gtk::TreeModel::iterator row;
    std::string name;
    if (m_dialog == nullptr || !m_dialog->GetSelection(row, name)) {
        return;
    }
    // The entry stands for the first profile that bears its text.
    CProfile profile;
    if (!m_profiles.FindProfile(name, profile) || !EditProfileData(profile)) {
        return;
    }
    // Both find the profile by its name before the edit.
    m_profiles.SetExtras(name, profile.Extras());
    m_profiles.UpdateProfile(name, profile);
    // The new name goes to its own sorted place; nothing stays selected.
    m_dialog->Names().Erase(row);
    m_dialog->Names().Insert(profile.m_strName);
}

void CProfilesConfigurator::OnRemove() {
    Gtk::TreeModel::iterator row;
    std::string name;
    if (m_dialog == nullptr || !m_dialog->GetSelection(row, name)) {
        return;
    }
    m_dialog->Names().Erase(row);
    m_profiles.RemoveProfile(name);
}

} // namespace vantorel
