#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserPage.h"
#include "history/Evidence.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"

typedef struct _GCancellable GCancellable;

namespace vantorel {

// Keeps the evidence of each submission: a picture of the page when its form
// is sent, and one of the answer page once it is checked, found or not, in
// the data folder's evidence/ folder (EvidenceFolder). The settings are read
// at each picture, so that turning evidence off takes effect at once.
//
// The picture of the sent page is asked for when the page reports the
// submission. The engine takes it in the page's process, which still shows
// the filled form while the answer is on its way; the report cannot hold the
// submission back, so an answer that arrives first would be in the picture.
class EvidenceCamera : private SessionObserver {
public:
    // Follows the session from now until it is destroyed.
    EvidenceCamera(BrowserPage& page, SubmissionSession& session, UserMessages& messages);
    ~EvidenceCamera() override;
    EvidenceCamera(const EvidenceCamera&) = delete;
    EvidenceCamera& operator=(const EvidenceCamera&) = delete;

    // Called with each picture written (for the tests and whoever shows them).
    void AddSavedHandler(std::function<void(const std::filesystem::path&)> handler) {
        m_onSaved.push_back(std::move(handler));
    }

    // Writes a picture taken of a page (the bytes of a PNG file) as the
    // evidence of this kind for the directory and profile.
    void Keep(const std::string& profile, const std::string& directory, EvidenceKind kind, const std::string& png);

private:
    void OnFormSubmitted() override;
    void OnAnswerChecked(const std::string& profile, const std::string& directory, bool readable, bool found,
                         const std::string& answerAddress) override;

    void Take(const std::string& profile, const std::string& directory, EvidenceKind kind);

    BrowserPage& m_page;
    SubmissionSession& m_session;
    UserMessages& m_messages;
    GCancellable* m_cancellable; // cancels the pictures still being taken when the camera goes
    bool m_faultReported = false;
    std::vector<std::function<void(const std::filesystem::path&)>> m_onSaved;
};

} // namespace vantorel
