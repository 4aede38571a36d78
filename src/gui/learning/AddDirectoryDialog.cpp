/*
 * Builds the modal Add Directory dialog: labelled name and address entries, the same-form check
 * and a reason label. RunModal keeps the dialog open until Refusal finds nothing to object to.
 */
#include "learning/AddDirectoryDialog.h"

#include "directorydb/OwnDirectoryFile.h"
#include "learning/DirectoryItemsDialog.h"
#include "learning/RunUntilAccepted.h"

namespace vantorel {

AddDirectoryDialog::AddDirectoryDialog(Gtk::Window& parent, std::function<bool(const std::string&)> taken)
    : Gtk::Dialog("Add Directory", parent, true), m_taken(std::move(taken)), m_sameForm(kSameFormLabel, true) {
    set_default_size(480, -1);
    m_grid.set_row_spacing(6);
    m_grid.set_column_spacing(12);
    m_grid.set_border_width(12);
    m_nameLabel.set_xalign(0);
    m_nameLabel.set_mnemonic_widget(m_name);
    m_addressLabel.set_xalign(0);
    m_addressLabel.set_mnemonic_widget(m_address);
    m_name.set_hexpand(true);
    m_name.set_activates_default(true);
    m_address.set_activates_default(true);
    m_address.set_placeholder_text("https://directory.example/submit.html");
    m_name.get_accessible()->set_name("Name");
    m_address.get_accessible()->set_name("Submission page");
    m_reason.set_xalign(0);
    m_reason.set_line_wrap(true);
    m_reason.get_accessible()->set_name("Reason");
    m_grid.attach(m_nameLabel, 0, 0);
    m_grid.attach(m_name, 1, 0);
    m_grid.attach(m_addressLabel, 0, 1);
    m_grid.attach(m_address, 1, 1);
    m_sameForm.set_tooltip_text(kSameFormTip);
    m_grid.attach(m_sameForm, 0, 2, 2, 1);
    m_grid.attach(m_reason, 0, 3, 2, 1);
    get_content_area()->pack_start(m_grid, Gtk::PACK_EXPAND_WIDGET);
    add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    add_button("_OK", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);
    show_all_children();
}

std::string AddDirectoryDialog::Refusal() const {
    const std::string name = Name();
    // With no taken function, a name counts as free. The name is checked first and the address
    // only once the name passes, so if both fail, only the name's reason is shown.
    std::string reason = RefuseDirectoryName(name, m_taken && m_taken(name));
    if (!reason.empty()) {
        return "Name: " + reason;
    }
    reason = RefuseSubmissionAddress(Address());
    return reason.empty() ? reason : "Submission page: " + reason;
}

bool AddDirectoryDialog::RunModal() {
    return RunUntilAccepted(*this, m_reason, [this] { return Refusal(); });
}

} // namespace vantorel
