#pragma once

#include <gtkmm/combobox.h>

#include "profiles/ProfileNameStore.h"

#include <functional>
#include <string>
#include <vector>

namespace vantorel {

// The profile selector: a drop-down list kept sorted with letter case ignored.
// Entries keep their bytes exactly as given (a profile name read from the state
// file need not be valid UTF-8); what is displayed is a valid UTF-8 rendering.
// The user's choices reach the handler; this class's own operations never do.
class ProfileSelector : public Gtk::ComboBox {
public:
    ProfileSelector();

    void SetSelectionHandler(std::function<void()> handler) { m_handler = std::move(handler); }

    void Clear();
    // Inserts at the entry's sorted place: after every entry that sorts before
    // it or equal to it, letter case ignored.
    void Add(const std::string& text);
    int Count() const;
    std::string Text(int index) const;
    int Selected() const;
    void Select(int index);
    // The first entry, in display order, whose text equals text exactly; -1 if none.
    int Find(const std::string& text) const;
    // The selected entry's text, or empty text when none is selected.
    std::string SelectedText() const;
    std::vector<std::string> Texts() const;

private:
    void OnChanged();

    ProfileNameStore m_names;
    std::function<void()> m_handler;
    int m_quiet = 0;
};

} // namespace vantorel
