#include "listings/ListingCommands.h"

namespace vantorel {

ListingCommands::ListingCommands(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages,
                                 ListingCheckFiles files, ListingResultsWindow::ActivateHandler openDirectory,
                                 std::function<void()> recorded)
    : m_parent(parent), m_session(session), m_messages(messages), m_files(std::move(files)),
      m_openDirectory(std::move(openDirectory)), m_recorded(std::move(recorded)) {}

CommandTable ListingCommands::Commands() {
    return {{"_Directories", "Check _Listings…", "<Control><Shift>l", true, [this] { Run(); }}};
}

void ListingCommands::Run() {
    if (!m_session.HaveProfile()) {
        m_messages.Show("Choose a profile first.\n\nThe listing check looks for the current profile's site.",
                        "Check Listings", MessageIcon::Information);
        return;
    }
    // The marks live in the profile list; the current profile is a copy of its fields.
    CProfile profile = m_session.CurrentProfile();
    m_session.Profiles().FindProfile(profile.m_strName, profile);
    m_results = RunListingCheck(m_parent, m_messages, profile, m_files, m_openDirectory);
    // Live findings are new history records.
    if (m_recorded) {
        m_recorded();
    }
}

} // namespace vantorel
