#pragma once

#include <gtkmm/window.h>

#include <functional>

#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// "Manage Profiles": the profiles dialog edits the session's profile list;
// "Import Profiles…" and "Export Profiles…" read and write it as CSV.
class ProfileCommands {
public:
    // workingEntry says which list entry stays selected afterwards.
    ProfileCommands(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages,
                    std::function<int()> workingEntry);

    CommandTable Commands();

private:
    void Manage();

    Gtk::Window& m_parent;
    SubmissionSession& m_session;
    UserMessages& m_messages;
    std::function<int()> m_workingEntry;
    bool m_managing = false; // the dialog is shown
};

} // namespace vantorel
