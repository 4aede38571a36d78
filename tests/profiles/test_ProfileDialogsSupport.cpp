#include "test_ProfileDialogsSupport.h"

#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"

namespace vantorel::test {

void SendKey(Gtk::Window& window, guint keyval, GdkModifierType state) {
    GdkWindow* target = window.get_window()->gobj();
    GdkDisplay* display = gdk_window_get_display(target);
    // Key bindings are looked up by hardware key code, so the event carries
    // the code that produces keyval on this display's keyboard map.
    GdkKeymapKey* keys = nullptr;
    gint keyCount = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &keyCount);

    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    if (keyCount > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
    g_free(keys);
}

bool Activate(Gtk::Window& window) {
    window.present();
    return PumpUntil([&] { return window.is_active(); }, std::chrono::seconds(10));
}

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
    if (auto* button = dynamic_cast<Gtk::Button*>(focus)) {
        return button->get_label();
    }
    return focus->get_accessible()->get_name();
}

} // namespace vantorel::test
