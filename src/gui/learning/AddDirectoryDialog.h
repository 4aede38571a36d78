#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace vantorel {

// "Add Directory": asks for a new directory's name and the address of its
// submission page. OK is taken only when both pass their checks; otherwise
// the dialog stays open and says why in its own words.
class AddDirectoryDialog : public Gtk::Dialog {
public:
    // taken tells whether some listed directory already has a name.
    AddDirectoryDialog(Gtk::Window& parent, std::function<bool(const std::string&)> taken);

    // Runs the dialog; true when the user gave an acceptable name and address.
    bool RunModal();
    std::string Name() const { return m_name.get_text(); }
    std::string Address() const { return m_address.get_text(); }
    // "Use this for every directory with the same form".
    bool SameForm() const { return m_sameForm.get_active(); }
    Gtk::CheckButton& SameFormCheck() { return m_sameForm; }
    const Gtk::Label& Reason() const { return m_reason; }

private:
    // Why the entries cannot be taken ("" when they can).
    std::string Refusal() const;

    std::function<bool(const std::string&)> m_taken;
    Gtk::Grid m_grid;
    Gtk::Label m_nameLabel{"_Name:", true};
    Gtk::Entry m_name;
    Gtk::Label m_addressLabel{"Submission _page:", true};
    Gtk::Entry m_address;
    Gtk::CheckButton m_sameForm;
    Gtk::Label m_reason;
};

} // namespace vantorel
