/*
 * Helpers that drive a dialog by widget name. FindEntry and ClickButton look widgets up through
 * FindWidgetByName and cast them, TypeInto fills several entries at once, and DescribeFocus names
 * the focused widget. A missing widget is reported with ADD_FAILURE rather than a fatal assertion,
 * so the remaining steps of the caller's answer still run.
 */
#include "test_ProfileDialogsSupport.h"

#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"

namespace vantorel::test {

Gtk::Entry* FindEntry(Gtk::Dialog& dialog, const std::string& name) {
    return dynamic_cast<Gtk::Entry*>(FindWidgetByName(dialog, name));
}

void ClickButton(Gtk::Dialog& dialog, const std::string& label) {
    auto* button = dynamic_cast<Gtk::Button*>(FindWidgetByName(dialog, label));
    if (button == nullptr) {
        ADD_FAILURE() << "no button " << label << " in " << dialog.get_title();
        return;
    }
    button->clicked();
}

void TypeInto(Gtk::Dialog& dialog, const std::map<std::string, std::string>& texts) {
    for (const auto& [name, text] : texts) {
        Gtk::Entry* entry = FindEntry(dialog, name);
        if (entry == nullptr) {
            ADD_FAILURE() << "no entry named " << name << " in " << dialog.get_title();
            continue;
        }
        entry->set_text(text);
    }
}

std::string DescribeFocus(Gtk::Window& window) {
    Gtk::Widget* focus = window.get_focus();
    if (focus == nullptr) {
        return "(none)";
    }
    // Buttons are described by their label and other widgets by their accessible name, so expected
    // focus lists read like "OK" or "Profile name".
    if (auto* button = dynamic_cast<Gtk::Button*>(focus)) {
        return button->get_label();
    }
    return focus->get_accessible()->get_name();
}

} // namespace vantorel::test
