#pragma once

#include <gtkmm/window.h>

#include <functional>

#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"

namespace vantorel {

// Settings > Import Profiles…: asks for a CSV file of profiles (the format of
// --import-profiles) and adds them to the session's profiles. Bad rows are
// reported with their line numbers and nothing is imported then. When some
// names are there already, the user chooses to update them in place, to leave
// them as they are, or to import nothing. The profiles are saved (sv.dat and
// profiles.ini) at once. workingEntry says which list entry stays selected.
void ImportProfilesFromFile(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages,
                            const std::function<int()>& workingEntry);

// Settings > Export Profiles…: writes every profile, its variants and custom
// fields included, to a CSV file the user chooses, in the same format.
void ExportProfilesToFile(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages);

} // namespace vantorel
