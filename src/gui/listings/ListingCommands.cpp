#include "listings/ListingCommands.h"

#include <glibmm/main.h>

namespace vantorel {
namespace {

// How often the schedule looks again for directories that have come due.
constexpr unsigned int kScheduleSeconds = 60 * 60;

} // namespace

ListingCommands::ListingCommands(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages,
                                 ListingCheckFiles files, ListingResultsWindow::ActivateHandler openDirectory,
                                 std::function<void()> recorded, std::function<void()> noteChanged, WallClock clock)
    : m_parent(parent), m_session(session), m_messages(messages), m_files(std::move(files)),
      m_openDirectory(std::move(openDirectory)), m_recorded(std::move(recorded)),
      m_scheduler(messages, m_files, std::move(clock), std::move(noteChanged), m_recorded) {}

ListingCommands::~ListingCommands() {
    m_scheduleTimer.disconnect();
}

CommandTable ListingCommands::Commands() {
    CommandTable table{{"_Directories", "Check _Listings…", "<Control><Shift>l", true, [this] { Run(); }},
                       {"_Directories", "_Stop Listing Checks", "", false, [this] { m_scheduler.Stop(); }}};
    Command schedule{"_Settings", "Check Listings on a _Schedule", "", false, {},
                     [this](bool on) {
                         m_scheduler.SetEnabled(on);
                         if (on) {
                             RunSchedule();
                         }
                     }};
    schedule.active = m_scheduler.Enabled();
    table.push_back(std::move(schedule));
    return table;
}

void ListingCommands::StartSchedule() {
    RunSchedule();
    if (!m_scheduleTimer.connected()) {
        m_scheduleTimer = Glib::signal_timeout().connect_seconds(
            [this] {
                RunSchedule();
                return true;
            },
            kScheduleSeconds);
    }
}

void ListingCommands::RunSchedule() {
    if (!m_session.DatabaseReady() || !m_session.HaveProfile()) {
        return;
    }
    CProfile profile = m_session.CurrentProfile();
    m_session.Profiles().FindProfile(profile.m_strName, profile);
    m_scheduler.Start(profile);
}

std::string ListingCommands::ScheduleNote() const {
    const std::string note = m_scheduler.Note();
    return note.empty() ? note : " — " + note + " (Directories → Stop Listing Checks)";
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
