/*
 * Holds profile names in a GTK list store in sorted position, keeping each name's raw bytes beside
 * a displayable copy. Insert finds the place by a linear scan from the top.
 */
#include "profiles/ProfileNameStore.h"
#include "profiles/ProfileNameOrder.h"

#include "profiles/ProfileDialogSupport.h"

namespace vantorel {

ProfileNameStore::ProfileNameStore() : m_store(Gtk::ListStore::create(m_columns)) {}

Gtk::TreeModel::iterator ProfileNameStore::Insert(const std::string& name) {
    auto next = m_store->children().begin();
    // Using >= 0 also steps past equal names, so duplicates keep their insertion order: inserting
    // b into a, b, c lands after the existing b.
    while (next && CompareProfileNames(name, Name(next)) >= 0) {
        ++next;
    }
    // A null iterator means the scan passed the end, so the row is appended.
    const auto row = next ? m_store->insert(next) : m_store->append();
    (*row)[m_columns.raw] = name;
    (*row)[m_columns.display] = DisplayableText(name);
    return row;
}

std::vector<std::string> ProfileNameStore::Names() const {
    std::vector<std::string> names;
    for (auto row = m_store->children().begin(); row; ++row) {
        names.push_back(Name(row));
    }
    return names;
}

} // namespace vantorel
