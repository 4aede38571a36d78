#include "mainwindow/DirectoryListBox.h"

#include "mainwindow/SignalGuard.h"

namespace vantorel {

DirectoryListBox::DirectoryListBox() : m_store(Gtk::ListStore::create(m_columns)) {
    set_model(m_store);
    set_headers_visible(false);
    set_enable_search(false);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    auto* column = Gtk::manage(new Gtk::TreeViewColumn("Directory", *renderer));
    column->add_attribute(renderer->property_text(), m_columns.text);
    append_column(*column);
    get_selection()->set_mode(Gtk::SELECTION_SINGLE);
    get_selection()->signal_changed().connect(sigc::mem_fun(*this, &DirectoryListBox::OnSelectionChanged));
}

void DirectoryListBox::OnSelectionChanged() {
    if (m_quiet == 0 && !FocusArriving() && m_handler) {
        m_handler();
    }
}

Gtk::TreeModel::iterator DirectoryListBox::IterAt(int index) const {
    if (index < 0) {
        return {};
    }
    return m_store->children()[static_cast<unsigned>(index)];
}

void DirectoryListBox::SetStrings(const std::vector<std::string>& texts) {
    SignalGuard quiet(m_quiet);
    unset_model();
    m_store->clear();
    for (const std::string& text : texts) {
        (*m_store->append())[m_columns.text] = text;
    }
    set_model(m_store);
}

void DirectoryListBox::AddString(const std::string& text) {
    SignalGuard quiet(m_quiet);
    (*m_store->append())[m_columns.text] = text;
}

void DirectoryListBox::InsertString(int index, const std::string& text) {
    SignalGuard quiet(m_quiet);
    if (index < 0 || index >= GetCount()) {
        AddString(text);
        return;
    }
    (*m_store->insert(IterAt(index)))[m_columns.text] = text;
}

void DirectoryListBox::DeleteString(int index) {
    SignalGuard quiet(m_quiet);
    if (index >= 0 && index < GetCount()) {
        m_store->erase(IterAt(index));
    }
}

int DirectoryListBox::GetCount() const {
    return static_cast<int>(m_store->children().size());
}

std::string DirectoryListBox::GetText(int index) const {
    if (index < 0 || index >= GetCount()) {
        return {};
    }
    const Glib::ustring text = (*IterAt(index))[m_columns.text];
    return text.raw();
}

int DirectoryListBox::GetCurSel() const {
    const auto iter = const_cast<DirectoryListBox*>(this)->get_selection()->get_selected();
    if (!iter) {
        return -1;
    }
    return m_store->get_path(iter)[0];
}

void DirectoryListBox::SetCurSel(int index) {
    SignalGuard quiet(m_quiet);
    auto selection = get_selection();
    if (index < 0 || index >= GetCount()) {
        selection->unselect_all();
        return;
    }
    const Gtk::TreeModel::Path path(std::to_string(index));
    selection->select(path);
    set_cursor(path);
    scroll_to_row(path);
}

std::vector<std::string> DirectoryListBox::GetAllTexts() const {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(GetCount()));
    for (const auto& row : m_store->children()) {
        const Glib::ustring text = row[m_columns.text];
        texts.push_back(text.raw());
    }
    return texts;
}

} // namespace vantorel
