/*
 * Turns session events into history records. OnDirectoryOpened starts an attempt, and OnPageFilled
 * and OnFormSubmitted update it. OnAnswerChecked, a later page opening, or Finish records it
 * through Record, which opens the store on demand and runs the recorded handlers. Hand marks are
 * recorded apart from the attempt, and faults reach the user at most once per recorder.
 */
#include "history/HistoryRecorder.h"

#include <utility>

#include "platform/Settings.h"

namespace vantorel {

HistoryRecorder::HistoryRecorder(UserMessages& messages, std::filesystem::path file, WallClock clock)
    : m_messages(messages), m_file(std::move(file)), m_clock(std::move(clock)) {}

void HistoryRecorder::Open() {
    std::error_code ignored;
    m_deferred = !std::filesystem::exists(m_file, ignored);
    if (!m_deferred) {
        OpenNow();
    }
}

void HistoryRecorder::OpenNow() {
    // Cleared even when opening fails, so later records retry through the IsOpen check instead.
    m_deferred = false;
    std::string error;
    std::filesystem::path movedAside;
    const bool opened = m_store.Open(m_file, error, movedAside);
    // A damaged file moved aside is reported whether or not the new open succeeded.
    if (!movedAside.empty()) {
        m_messages.Show(DamagedHistoryNotice(movedAside), kApplicationName, MessageIcon::Warning);
    }
    if (!opened) {
        ReportFault(error);
    }
}

void HistoryRecorder::ReportFault(const std::string& reason) {
    // Never reset, so only the first fault in the recorder's life is shown; later ones are dropped
    // silently.
    if (m_faultReported) {
        return;
    }
    m_faultReported = true;
    m_messages.Show(reason + "\n\nSubmissions and sent marks go on as before; sv.dat keeps the marks. "
                             "Attempts the history cannot take are not added to it; it is tried again "
                             "at the next attempt.",
                    kApplicationName, MessageIcon::Warning);
}

void HistoryRecorder::Record(const Attempt& attempt, AttemptOutcome outcome, const std::string& answerAddress) {
    // A history that could not be opened (a folder not there yet, a file
    // locked for too long) is tried again for every record.
    if (m_deferred || !m_store.IsOpen()) {
        OpenNow();
    }
    if (!m_store.IsOpen()) {
        return;
    }
    const AttemptRecord record{m_clock(),       attempt.profile, attempt.directory, attempt.address,
                               outcome,         answerAddress,   attempt.texts};
    std::string error;
    if (!m_store.Add(record, error)) {
        ReportFault(error);
    } else {
        // Handlers run only after Add succeeded, in the order they were added.
        for (const std::function<void()>& handler : m_onRecorded) {
            handler();
        }
    }
}

void HistoryRecorder::OnDirectoryOpened(const std::string& profile, const std::string& directory,
                                        const std::string& address) {
    // An attempt that was never submitted is replaced without a record.
    if (m_attempt && m_attempt->submitted) {
        Record(*m_attempt, AttemptOutcome::Abandoned, std::string());
    }
    m_attempt = Attempt{profile, directory, address, false, {}};
}

void HistoryRecorder::OnPageFilled(const FillResult& result) {
    if (m_attempt) {
        m_attempt->texts = result.texts;
    }
}

void HistoryRecorder::OnFormSubmitted() {
    if (m_attempt) {
        m_attempt->submitted = true;
    }
}

void HistoryRecorder::OnAnswerChecked(const std::string& profile, const std::string& directory, bool /*readable*/,
                                      bool found, const std::string& answerAddress) {
    // The check credits the directory and profile that were current when it
    // began; an attempt begun since then is left alone.
    if (!m_attempt || !m_attempt->submitted || m_attempt->profile != profile || m_attempt->directory != directory) {
        return;
    }
    Record(*m_attempt, found ? AttemptOutcome::Sent : AttemptOutcome::NotConfirmed, answerAddress);
    // Cleared so that a repeated check records nothing more; the attempt itself stays, so a new
    // submission of the same page is recorded again.
    m_attempt->submitted = false;
}

void HistoryRecorder::Finish() {
    if (m_attempt && m_attempt->submitted) {
        Record(*m_attempt, AttemptOutcome::Abandoned, std::string());
        m_attempt->submitted = false;
    }
}

void HistoryRecorder::RecordHandMark(const std::string& profile, const std::string& directory, bool marked) {
    // The address comes from the current page only when its profile and directory match; m_attempt
    // itself is left unchanged.
    const std::string address = m_attempt && m_attempt->profile == profile && m_attempt->directory == directory
                                    ? m_attempt->address
                                    : std::string();
    Record(Attempt{profile, directory, address, false, {}},
           marked ? AttemptOutcome::MarkedByHand : AttemptOutcome::UnmarkedByHand, std::string());
}

} // namespace vantorel
