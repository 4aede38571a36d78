#pragma once

#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"

namespace vantorel {

// "Edit Own Directory" and "Remove Own Directory": they act on the list's
// selected entry (selectedEntry, -1: none) when it is one of the user's own
// directories, and tell the user why not otherwise. Removing asks first. The
// file changes in one step, and the list is rebuilt from it. Sent marks are
// kept by name in the state file and are not touched: a removed directory's
// marks come back with a directory of the same name.
void EditOwnDirectory(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages, int selectedEntry);
void RemoveOwnDirectory(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages, int selectedEntry);
// Tells the user, in one message, that the database now holds directories
// of these names, which their own file holds too; nothing when there are none.
void TellOwnNamesInDatabase(UserMessages& messages, const std::vector<std::string>& names);

} // namespace vantorel
