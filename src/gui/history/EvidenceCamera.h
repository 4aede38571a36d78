#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserPage.h"
#include "history/Evidence.h"
#include "history/EvidencePicture.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"

typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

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
//
// A picture shows the top of a page that is very tall, and is made smaller
// until it fits the limit of one picture (EvidencePicture); it is encoded and
// written on a thread of GLib's pool, away from the main loop.
class EvidenceCamera : private SessionObserver {
public:
    // Follows the session from now until it is destroyed.
    EvidenceCamera(BrowserPage& page, SubmissionSession& session, UserMessages& messages);
    ~EvidenceCamera() override;
    EvidenceCamera(const EvidenceCamera&) = delete;
    EvidenceCamera& operator=(const EvidenceCamera&) = delete;

    // Called on the main loop with each picture written (for the tests and whoever shows them).
    void AddSavedHandler(std::function<void(const std::filesystem::path&)> handler) {
        m_onSaved.push_back(std::move(handler));
    }

private:
    static void OnSnapshot(GObject* view, GAsyncResult* result, void* pending);
    static void OnPictureWritten(GObject* source, GAsyncResult* result, void* self);

    // Encodes and writes a picture taken of a page as the evidence of this
    // kind for the directory and profile, away from the main loop.
    void Keep(const std::string& profile, const std::string& directory, EvidenceKind kind, EvidencePixels page);
    // Back on the main loop: tells the handlers, or the user of a fault.
    void Written(const std::filesystem::path& written, const std::string& error);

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
