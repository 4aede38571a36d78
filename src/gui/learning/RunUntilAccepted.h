#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace vantorel {

// Runs a modal dialog until the user cancels it or answers OK with entries
// that refusal() accepts (it gives "" for them, and the reason otherwise,
// which reason then shows while the dialog stays open). True for an accepted
// OK. The dialog is hidden afterwards.
bool RunUntilAccepted(Gtk::Dialog& dialog, Gtk::Label& reason, const std::function<std::string()>& refusal);

// A directory's name in quotation marks, for messages.
std::string QuotedName(const std::string& name);

// A text for a label with a mnemonic: underscores stand for themselves.
std::string MnemonicSafe(const std::string& text);

} // namespace vantorel
