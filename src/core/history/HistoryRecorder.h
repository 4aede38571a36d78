#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"

namespace vantorel {

// Follows the submission flow and keeps one record for each attempt in the
// history. An attempt begins when a directory's page is opened with a profile
// current, and is kept once it has been submitted: it ends sent or not
// confirmed at the answer check, or abandoned when another page is opened or
// the window closes first. The history is an addition: when it cannot be
// opened or written the user is told once, and the flow, the sent marks and
// the state file go on exactly as without it. A history that could not be
// opened is tried again at the next record.
class HistoryRecorder : public SessionObserver {
public:
    HistoryRecorder(UserMessages& messages, std::filesystem::path file, WallClock clock = SystemWallClock());

    // Opens the history when its file exists; a new file is created only with
    // the first record, so a run that submits nothing leaves nothing behind.
    // A fault is reported (once); the next record tries to open it again. A
    // damaged file is renamed aside and the user told its name.
    void Open();
    // Whether the history has no file yet (nothing was ever recorded).
    bool NotStarted() const { return m_deferred; }
    // The window closes: an attempt that was submitted and not checked is abandoned.
    void Finish();
    // A sent mark set (marked true) or cleared by the user's hand.
    void RecordHandMark(const std::string& profile, const std::string& directory, bool marked);

    // SessionObserver
    void OnDirectoryOpened(const std::string& profile, const std::string& directory,
                           const std::string& address) override;
    // The texts the fill chose belong to the attempt on the page it filled.
    void OnPageFilled(const FillResult& result) override;
    void OnFormSubmitted() override;
    void OnAnswerChecked(const std::string& profile, const std::string& directory, bool readable, bool found,
                         const std::string& answerAddress) override;
    void OnMarkedByHand(const std::string& profile, const std::string& directory, bool sent) override {
        RecordHandMark(profile, directory, sent);
    }

    // Each handler added runs after each record that was kept (a window that
    // shows the history, the statuses made from it).
    void AddRecordedHandler(std::function<void()> handler) { m_onRecorded.push_back(std::move(handler)); }

    const HistoryStore& Store() const { return m_store; }
    const std::filesystem::path& File() const { return m_file; }

private:
    struct Attempt {
        std::string profile;
        std::string directory;
        std::string address;
        bool submitted = false;
        std::string texts{}; // see AttemptRecord::texts
    };

    void OpenNow();
    void Record(const Attempt& attempt, AttemptOutcome outcome, const std::string& answerAddress);
    void ReportFault(const std::string& reason);

    UserMessages& m_messages;
    std::filesystem::path m_file;
    WallClock m_clock;
    HistoryStore m_store;
    bool m_faultReported = false;
    bool m_deferred = false; // Open found no file: the first record creates it
    std::vector<std::function<void()>> m_onRecorded;
    // The page opened last; a new submission from it starts a new attempt.
    std::optional<Attempt> m_attempt;
};

} // namespace vantorel
