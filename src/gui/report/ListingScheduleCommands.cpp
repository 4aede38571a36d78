/*
 * Provides the listing-check commands and an hourly re-check around the listing scheduler. Start()
 * records the time and runs once. OnTick(), called by the owner, runs again when an hour has
 * passed on the injected clock or the clock went back. Each run goes through RunDue(), which
 * starts the scheduler on the current profile as stored in the list. Switching the schedule toggle
 * on also runs it at once.
 */
#include "report/ListingScheduleCommands.h"

namespace vantorel {
namespace {

// How often the schedule looks again for directories that have come due.
constexpr std::int64_t kScheduleSeconds = 60 * 60;

} // namespace

ListingScheduleCommands::ListingScheduleCommands(const SubmissionSession& session, UserMessages& messages,
                                                 std::function<void()> noteChanged, std::function<void()> recorded,
                                                 WallClock clock)
    : m_session(session), m_clock(clock), m_scheduler(messages, DataFolderListingFiles(session.Paths()), clock,
                                                       std::move(noteChanged), std::move(recorded)) {}

ListingScheduleCommands::~ListingScheduleCommands() = default;

CommandTable ListingScheduleCommands::Commands() {
    CommandTable table{{"_Directories", "_Stop Listing Checks", "<Control>period", false, [this] { m_scheduler.Stop(); }}};
    Command schedule{"_Settings", "Check Listings on a _Schedule", "", false, {}, [this](bool on) {
                         m_scheduler.SetEnabled(on);
                         if (on) {
                             RunDue();
                         }
                     }};
    // The toggle shows whether the scheduler is enabled at the time the table is built.
    schedule.active = m_scheduler.Enabled();
    table.push_back(std::move(schedule));
    return table;
}

void ListingScheduleCommands::Start() {
    m_lastLook = m_clock();
    RunDue();
}

void ListingScheduleCommands::OnTick() {
    // Before Start() there is no last look, so ticks do nothing.
    if (!m_lastLook) {
        return;
    }
    const std::int64_t now = m_clock();
    // A clock set back starts the hour again.
    if (now - *m_lastLook >= kScheduleSeconds || now < *m_lastLook) {
        m_lastLook = now;
        RunDue();
    }
}

void ListingScheduleCommands::RunDue() {
    // With no database or no profile nothing starts, though OnTick has already moved the last
    // look.
    if (!m_session.DatabaseReady() || !m_session.HaveProfile()) {
        return;
    }
    // The marks live in the profile list; the current profile is a copy of its fields.
    CProfile profile = m_session.CurrentProfile();
    // The list's profile of the same name fills the copy, so the scheduler sees its stored marks.
    m_session.Profiles().FindProfile(profile.m_strName, profile);
    m_scheduler.Start(profile);
}

std::string ListingScheduleCommands::Note() const {
    const std::string note = m_scheduler.Note();
    // An empty note stays empty; otherwise it gets a dash in front and a pointer to the stop
    // command.
    return note.empty() ? note : " — " + note + " (Directories → Stop Listing Checks)";
}

} // namespace vantorel
