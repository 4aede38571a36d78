#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <functional>

namespace vantorel {

// The context menu of a directory list row: open it here, open it in the
// desktop's web browser, copy its submission address, mark it sent or not
// sent by hand, skip it for the current profile or no longer. The owner says what each command does; the menu remembers
// the row it was opened for.
class DirectoryRowMenu : public Gtk::Menu {
public:
    struct Commands {
        std::function<void(int row)> open;
        std::function<void(int row)> openInBrowser;
        std::function<void(int row)> copyAddress;
        std::function<void(int row)> markSent;
        std::function<void(int row)> markNotSent;
        std::function<void(int row)> skip;
        std::function<void(int row)> dontSkip;
    };

    explicit DirectoryRowMenu(Commands commands);

    // Shows the menu for the row: under the pointer for a click (event), at the
    // row for the keyboard (event null). canMark and sent decide which marks
    // can be set, canMark and skipped whether the row can be skipped or no
    // longer skipped; hasWebAddress whether the browser and copy commands apply.
    void PopupFor(Gtk::Widget& list, int row, const GdkEvent* event, bool canMark, bool sent, bool skipped,
                  bool hasWebAddress);

    int Row() const { return m_row; }

private:
    Gtk::MenuItem& AddItem(const char* label, const std::function<void(int)>& command);

    Commands m_commands;
    int m_row = -1;
    Gtk::MenuItem* m_openInBrowser = nullptr;
    Gtk::MenuItem* m_copyAddress = nullptr;
    Gtk::MenuItem* m_markSent = nullptr;
    Gtk::MenuItem* m_markNotSent = nullptr;
    Gtk::MenuItem* m_skip = nullptr;
    Gtk::MenuItem* m_dontSkip = nullptr;
};

} // namespace vantorel
