/*
 * Provides the Directories menu command that runs the submission page check for the session's
 * current profile and keeps the last results window alive in m_results.
 */
#include "checks/PageCheckCommands.h"

#include "checks/PageCheckCommand.h"

namespace vantorel {

PageCheckCommands::PageCheckCommands(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages,
                                     PageCheckResultsWindow::ActivateHandler openDirectory)
    : m_parent(parent), m_session(session), m_messages(messages), m_openDirectory(std::move(openDirectory)) {}

CommandTable PageCheckCommands::Commands() {
    return {{"_Directories", "_Check Submission Pages…", "<Control><Shift>k", true, [this] {
                 // Without a current profile the check still runs, with a default CProfile.
                 const CProfile profile = m_session.HaveProfile() ? m_session.CurrentProfile() : CProfile();
                 // Assigning here destroys any earlier results window, even when the new check is
                 // cancelled and returns no window.
                 m_results = RunPageCheck(m_parent, m_messages, m_session.Paths().database.string(),
                                         m_session.Paths().folder, profile, m_openDirectory);
             }}};
}

} // namespace vantorel
