/*
 * Two small helpers for the learning dialogs: a run loop that keeps a dialog open until its
 * entries are accepted, and escaping of underscores for labels with mnemonics.
 */
#include "learning/RunUntilAccepted.h"

namespace vantorel {

bool RunUntilAccepted(Gtk::Dialog& dialog, Gtk::Label& reason, const std::function<std::string()>& refusal) {
    bool accepted = false;
    // Any response but OK, such as Cancel or closing the window, ends the loop with accepted
    // false.
    while (!accepted && dialog.run() == Gtk::RESPONSE_OK) {
        const std::string why = refusal();
        accepted = why.empty();
        // Set on every OK, so an accepted OK clears the reason left by an earlier refusal.
        reason.set_text(why);
    }
    dialog.hide();
    return accepted;
}

// Each underscore is doubled, e.g. "a_b" becomes "a__b", so GTK shows it literally instead of
// reading it as a mnemonic.
std::string MnemonicSafe(const std::string& text) {
    std::string safe;
    for (const char c : text) {
        safe += c;
        if (c == '_') {
            safe += '_';
        }
    }
    return safe;
}

} // namespace vantorel
