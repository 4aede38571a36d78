/*
 * Builds the modal options dialog and answers DueDays from its two controls once the caller has
 * run it. The dialog has an intro naming the profile and its sent count, a check box with a day
 * count, and Cancel and Check buttons.
 */
#include "listings/ListingOptionsDialog.h"

#include <gtkmm/box.h>

namespace vantorel {

ListingOptionsDialog::ListingOptionsDialog(Gtk::Window& parent, const std::string& profileName,
                                             std::size_t sentCount)
    : Gtk::Dialog("Check Listings", parent, true) {
    set_resizable(false);
    set_border_width(12);
    // With sentCount 1 the text ends "the 1 directory it was sent to."; with 3 it ends "the 3
    // directories it was sent to.".
    m_intro.set_text("Look for " + profileName + "'s site on the pages of the " + std::to_string(sentCount) +
                     (sentCount == 1 ? " directory" : " directories") + " it was sent to.");
    m_intro.set_xalign(0.0f);
    m_intro.set_line_wrap(true);
    m_onlyDue.set_active(true);
    // The day count runs from 0 to 3650, moves by 1 per step and by 7 per page, and starts at
    // kDefaultDays.
    m_days.set_range(0, 3650);
    m_days.set_increments(1, 7);
    m_days.set_value(kDefaultDays);
    m_days.set_numeric(true);
    m_days.get_accessible()->set_name("Days");
    // The day count can be edited only while the check box is ticked; the check box starts ticked,
    // so the spin button starts sensitive.
    m_onlyDue.signal_toggled().connect([this] { m_days.set_sensitive(m_onlyDue.get_active()); });
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->pack_start(m_onlyDue, Gtk::PACK_SHRINK);
    row->pack_start(m_days, Gtk::PACK_SHRINK);
    Gtk::Box* area = get_content_area();
    area->set_spacing(10);
    area->pack_start(m_intro, Gtk::PACK_SHRINK);
    area->pack_start(*row, Gtk::PACK_SHRINK);
    add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    add_button("_Check", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);
    // Enter in the day field triggers Check, the default response.
    m_days.set_activates_default(true);
    show_all_children();
}

std::optional<int> ListingOptionsDialog::DueDays() const {
    // When the box is unticked, the day count is ignored whatever it holds.
    if (!m_onlyDue.get_active()) {
        return std::nullopt;
    }
    return m_days.get_value_as_int();
}

} // namespace vantorel
