/*
 * Provides the Settings menu entries that manage, import and export the session's profile list.
 * "Manage Profiles" builds category choices from the session's database as it is now, then runs a
 * CProfilesConfigurator on the list inside SubmissionSession::EditProfiles, which is also given
 * workingEntry. Import and export are passed on to the spreadsheet functions with the same window,
 * session and messages.
 */
#include "profiles/ProfileCommands.h"

#include "profiles/CProfilesConfigurator.h"
#include "profiles/ProfileSpreadsheet.h"

namespace vantorel {

ProfileCommands::ProfileCommands(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages,
                                 std::function<int()> workingEntry)
    : m_parent(parent), m_session(session), m_messages(messages), m_workingEntry(std::move(workingEntry)) {}

CommandTable ProfileCommands::Commands() {
    return {{"_Settings", "Manage Profiles", "", true, [this] { Manage(); }},
            {"_Settings", "_Import Profiles…", "<Control><Shift>p", true,
             [this] { ImportProfilesFromFile(m_parent, m_session, m_messages, m_workingEntry); }},
            {"_Settings", "_Export Profiles…", "<Control><Shift>x", true,
             [this] { ExportProfilesToFile(m_parent, m_session, m_messages); }}};
}

void ProfileCommands::Manage() {
    // A second call while the first is still inside the modal dialog's loop returns at once, so
    // two managers never edit the list together.
    if (m_managing) {
        return;
    }
    m_managing = true;
    // The categories offered come from the database as it is now: it may have
    // been updated since the last time.
    CategoryChoices choices(m_session.Database().Model());
    // The choices are the categories of the database's model plus the directories of its own
    // model.
    choices.AddDirectories(m_session.Database().OwnModel());
    m_session.EditProfiles(
        [&](CProfileList& profiles) {
            CProfilesConfigurator manager(profiles);
            manager.SetCategoryChoices(std::move(choices));
            manager.SetExtrasSaved(m_session.ProfilesIniWritable());
            // The choices are moved into this manager, so they are built again on each call.
            manager.DoModal(m_parent);
        },
        m_workingEntry);
    m_managing = false;
}

} // namespace vantorel
