/*
 * Builds a modal dialog that lists form fields as rows the user can include or exclude, with
 * editable values. Optional entries above the rows hold a directory's name, submission page and
 * success text. Edits go straight into the list store, and IncludedItems reads the ticked rows
 * back out of it. RunModal keeps the dialog open until the caller's refusal returns an empty
 * reason. The same-form check stays hidden until OfferSameForm shows it.
 */
#include "learning/DirectoryItemsDialog.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>

#include "learning/RunUntilAccepted.h"

namespace vantorel {

namespace {

// Text for a widget: bytes that are not UTF-8 are shown as U+FFFD.
Glib::ustring Shown(const std::string& text) {
    // Validates the whole text: if any byte fails, the widget gets a single U+FFFD in its place.
    return Glib::ustring(text).validate() ? Glib::ustring(text) : Glib::ustring("\xEF\xBF\xBD");
}

} // namespace

// Shared with AddDirectoryDialog, which gives its check the same label and tooltip.
const char kSameFormLabel[] = "_Use this for every directory with the same form";
const char kSameFormTip[] =
    "The form's field names and what goes in them become a form family of your own: every imported directory "
    "whose form has the same fields, and every one imported later, is filled the same way.";

DirectoryItemsDialog::DirectoryItemsDialog(Gtk::Window& parent, const std::string& title, const std::string& intro,
                                             const std::vector<ItemRow>& rows, const OwnDirectory* directory)
    : Gtk::Dialog(title, parent, true), m_store(Gtk::ListStore::create(m_columns)) {
    set_default_size(720, 420);
    Gtk::Box& content = *get_content_area();
    content.set_spacing(6);
    content.set_border_width(12);
    m_intro.set_text(intro);
    m_intro.set_xalign(0);
    m_intro.set_line_wrap(true);
    content.pack_start(m_intro, Gtk::PACK_SHRINK);
    // The entries exist only when a directory is given; otherwise m_fields is never packed.
    if (directory != nullptr) {
        AddDirectoryFields(*directory);
        content.pack_start(m_fields, Gtk::PACK_SHRINK);
    }

    for (const ItemRow& row : rows) {
        Gtk::TreeModel::Row added = *m_store->append();
        added[m_columns.include] = row.include;
        added[m_columns.name] = Shown(row.item.name);
        // The index is kept unchanged so that IncludedItems returns it with the item.
        added[m_columns.index] = row.item.index;
        added[m_columns.value] = Shown(row.item.value);
        added[m_columns.note] = row.note;
    }
    m_view.set_model(m_store);
    m_view.get_accessible()->set_name("Form fields");

    auto* include = Gtk::manage(new Gtk::CellRendererToggle());
    include->set_activatable(true);
    // Each toggle flips the row's include flag in the store; the cell shows the flag through the
    // attribute bound below.
    include->signal_toggled().connect([this](const Glib::ustring& path) {
        Gtk::TreeModel::Row row = *m_store->get_iter(path);
        row[m_columns.include] = !row[m_columns.include];
    });
    // append_column returns the new column count, so subtracting one gives the column's index.
    const int includeColumn = m_view.append_column("Include", *include) - 1;
    m_view.get_column(includeColumn)->add_attribute(include->property_active(), m_columns.include);
    m_view.append_column("Field", m_columns.name);
    m_view.append_column("Index", m_columns.index);
    auto* value = Gtk::manage(new Gtk::CellRendererText());
    value->property_editable() = true;
    value->property_ellipsize() = Pango::ELLIPSIZE_END;
    // An edit is written back to the store, which is where IncludedItems reads the values from.
    value->signal_edited().connect([this](const Glib::ustring& path, const Glib::ustring& text) {
        (*m_store->get_iter(path))[m_columns.value] = text;
    });
    const int valueColumn = m_view.append_column("Value", *value) - 1;
    m_view.get_column(valueColumn)->add_attribute(value->property_text(), m_columns.value);
    m_view.get_column(valueColumn)->set_expand(true);
    m_view.get_column(valueColumn)->set_resizable(true);
    m_view.append_column("Note", m_columns.note);

    m_scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    m_scroller.set_shadow_type(Gtk::SHADOW_IN);
    m_scroller.add(m_view);
    content.pack_start(m_scroller, Gtk::PACK_EXPAND_WIDGET);
    m_reason.set_xalign(0);
    m_reason.set_line_wrap(true);
    m_reason.get_accessible()->set_name("Reason");
    m_sameForm.set_tooltip_text(kSameFormTip);
    // Keeps show_all_children below from showing the check; OfferSameForm undoes this.
    m_sameForm.set_no_show_all(true);
    content.pack_start(m_sameForm, Gtk::PACK_SHRINK);
    content.pack_start(m_reason, Gtk::PACK_SHRINK);
    add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    add_button("_OK", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);
    show_all_children();
}

void DirectoryItemsDialog::AddEntry(const char* label, Gtk::Entry& entry, const std::string& text, int row) {
    auto* caption = Gtk::manage(new Gtk::Label(label, true));
    caption->set_xalign(0);
    caption->set_mnemonic_widget(entry);
    entry.set_text(Shown(text));
    entry.set_hexpand(true);
    // get_text gives the label without its mnemonic underline, so "_Name:" becomes "Name" once the
    // colon is dropped.
    std::string name = caption->get_text();
    if (!name.empty() && name.back() == ':') {
        name.pop_back(); // the entry's name, without the label's colon
    }
    entry.get_accessible()->set_name(name);
    m_fields.attach(*caption, 0, row);
    m_fields.attach(entry, 1, row);
}

void DirectoryItemsDialog::AddDirectoryFields(const OwnDirectory& directory) {
    m_fields.set_row_spacing(6);
    m_fields.set_column_spacing(12);
    AddEntry("_Name:", m_name, directory.name, 0);
    AddEntry("Submission _page:", m_address, directory.submiturl, 1);
    AddEntry("_Success text:", m_success, directory.onsubmit, 2);
}

bool DirectoryItemsDialog::RunModal(const std::function<std::string()>& refusal) {
    return RunUntilAccepted(*this, m_reason, refusal);
}

std::vector<OwnDirectoryItem> DirectoryItemsDialog::IncludedItems() const {
    std::vector<OwnDirectoryItem> items;
    // Only ticked rows are returned, in the store's row order, with their values as last edited.
    for (const Gtk::TreeModel::Row& row : m_store->children()) {
        if (row[m_columns.include]) {
            const Glib::ustring name = row[m_columns.name];
            const Glib::ustring value = row[m_columns.value];
            items.push_back(OwnDirectoryItem{name.raw(), static_cast<int>(row[m_columns.index]), value.raw()});
        }
    }
    return items;
}

void DirectoryItemsDialog::OfferSameForm(bool active) {
    // Clearing no_show_all before show lets the check appear even though the constructor kept it
    // out of show_all_children.
    m_sameForm.set_active(active);
    m_sameForm.set_no_show_all(false);
    m_sameForm.show();
}

} // namespace vantorel
