#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "learning/DirectoryLearning.h" // QuotedName

namespace vantorel {

// Runs a modal dialog until the user cancels it or answers OK with entries
// that refusal() accepts (it gives "" for them, and the reason otherwise,
// which reason then shows while the dialog stays open). True for an accepted
// OK. The dialog is hidden afterwards.
bool RunUntilAccepted(Gtk::Dialog& dialog, Gtk::Label& reason, const std::function<std::string()>& refusal);

// A text for a label with a mnemonic: underscores stand for themselves.
std::string MnemonicSafe(const std::string& text);

} // namespace vantorel
