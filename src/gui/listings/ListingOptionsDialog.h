#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include <optional>

namespace vantorel {

// The options of "Check Listings…": check every sent directory, or only those
// sent at least N days ago and not checked in the last N days (the default,
// with N = 7), so that running it every week looks at each directory once a
// week. The caller runs it; Check gives RESPONSE_OK.
class ListingOptionsDialog : public Gtk::Dialog {
public:
    static constexpr int kDefaultDays = 7;

    // sentCount: how many directories were sent for the profile.
    ListingOptionsDialog(Gtk::Window& parent, const std::string& profileName, std::size_t sentCount);

    // The span in days when only due directories are to be checked; nothing: all.
    std::optional<int> DueDays() const;

private:
    Gtk::Label m_intro;
    Gtk::CheckButton m_onlyDue{"Only directories sent at least this many _days ago and not checked since:", true};
    Gtk::SpinButton m_days;
};

} // namespace vantorel
