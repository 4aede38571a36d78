#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// "Update Directory Database": the download dialog, then the session reads
// the new database; the outcome is told, a cancel shown on the status line.
class UpdateCommands {
public:
    UpdateCommands(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages, Gtk::Label& statusLine);

    CommandTable Commands();

private:
    void Update();

    Gtk::Window& m_parent;
    SubmissionSession& m_session;
    UserMessages& m_messages;
    Gtk::Label& m_statusLine;
};

} // namespace vantorel
