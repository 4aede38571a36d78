#include "profiles/ProfileDialogSupport.h"

#include <glib.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "platform/GLibPointers.h"
#include "widgets/FocusOrder.h"

namespace vantorel {

namespace {

unsigned char FoldAsciiCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

} // namespace

int CompareProfileNames(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char left = FoldAsciiCase(a[i]);
        const unsigned char right = FoldAsciiCase(b[i]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Glib::ustring DisplayableText(const std::string& raw) {
    const GMemoryPtr<gchar> valid(g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size())));
    return Glib::ustring(valid.get());
}

bool MoveFocusInOrder(Gtk::Window& window, const std::vector<Gtk::Widget*>& order, Gtk::DirectionType direction) {
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) {
        return false;
    }
    const Gtk::Widget* focus = window.get_focus();
    if (IndexHoldingFocus(order, focus) >= 0 && FocusNextInOrder(order, focus, direction)) {
        return true;
    }
    // Past either end: start again from the other end, as a dialog does.
    window.unset_focus();
    return FocusNextInOrder(order, nullptr, direction);
}

} // namespace vantorel
