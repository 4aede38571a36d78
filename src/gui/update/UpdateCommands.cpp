/*
 * Adds one Settings command that runs the database update dialog and then reports the outcome. A
 * cancel only goes to the status line, with no message box. Only an installed update makes the
 * session reload.
 */
#include "update/UpdateCommands.h"

#include "learning/OwnDirectoryCommands.h"
#include "update/CUpdateDialog.h"
#include "update/UpdateOutcome.h"

namespace vantorel {

UpdateCommands::UpdateCommands(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages,
                               Gtk::Label& statusLine)
    : m_parent(parent), m_session(session), m_messages(messages), m_statusLine(statusLine) {}

CommandTable UpdateCommands::Commands() {
    return {{"_Settings", "Update Directory Database", "", true, [this] { Update(); }}};
}

void UpdateCommands::Update() {
    const UpdateOutcome outcome = RunDatabaseUpdate(m_parent, DefaultUpdateParameters(m_session.Paths()));
    if (outcome == UpdateOutcome::Cancelled) {
        m_statusLine.set_text(kUpdateCancelledStatus);
        return;
    }
    // Stays empty unless an update was installed, so the last call then has no names to tell.
    std::vector<std::string> ownNamesBrought;
    if (outcome == UpdateOutcome::Installed) {
        ownNamesBrought = m_session.OnDatabaseReplaced();
    }
    const ShownMessage message = UpdateOutcomeMessage(outcome);
    m_messages.Show(message.text, message.caption, message.icon);
    TellOwnNamesInDatabase(m_messages, ownNamesBrought);
}

} // namespace vantorel
