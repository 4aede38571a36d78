#include "history/EvidenceCamera.h"

#include "platform/CallbackGuard.h"
#include "platform/GLibPointers.h"
#include "platform/Settings.h"

#include <cairo.h>
#include <webkit2/webkit2.h>

#include <ctime>

namespace vantorel {
namespace {

// What a picture being taken needs once the engine has it.
struct PendingPicture {
    EvidenceCamera* camera;
    std::string profile;
    std::string directory;
    EvidenceKind kind;
};

// A picture on its way to the folder: encoded and written on a thread of
// GLib's pool, so that a large page never holds the window up; the result
// comes back to the main loop.
struct PictureJob {
    EvidencePixels page;
    std::string profile;
    std::string directory;
    EvidenceKind kind;
    std::time_t when;
    std::filesystem::path folder;
    EvidenceOptions options;
    std::filesystem::path written; // the result
    std::string error;
};

void EncodeAndSave(GTask* task, gpointer /*source*/, gpointer data, GCancellable* cancellable) {
    auto* job = static_cast<PictureJob*>(data);
    std::string png;
    if (!g_cancellable_is_cancelled(cancellable) &&
        EncodeEvidencePicture(job->page, job->options.pictureLimit, png, job->error)) {
        const EvidenceFolder folder(job->folder, job->options);
        job->written = folder.Save(job->profile, job->directory, job->when, job->kind, png, job->error);
    }
    job->page.pixels.reset();
    g_task_return_boolean(task, TRUE);
}

} // namespace

void EvidenceCamera::OnSnapshot(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingPicture> pending(static_cast<PendingPicture*>(data));
    GError* rawError = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &rawError);
    GErrorPtr error(rawError);
    if (surface == nullptr) {
        // Cancelled: the camera is gone. Otherwise the page had nothing to
        // show (a download, a closed view): there is no picture to keep.
        return;
    }
    EvidencePixels page = TakeEvidencePixels(surface);
    cairo_surface_destroy(surface);
    if (page.pixels) {
        pending->camera->Keep(pending->profile, pending->directory, pending->kind, std::move(page));
    }
}

EvidenceCamera::EvidenceCamera(BrowserPage& page, SubmissionSession& session, UserMessages& messages)
    : m_page(page), m_session(session), m_messages(messages), m_cancellable(g_cancellable_new()) {
    m_session.AddObserver(*this);
}

EvidenceCamera::~EvidenceCamera() {
    m_session.RemoveObserver(*this);
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
}

void EvidenceCamera::OnFormSubmitted() {
    Take(m_session.CurrentProfile().m_strName, m_session.CurrentDirectory(), EvidenceKind::Submitted);
}

void EvidenceCamera::OnAnswerChecked(const std::string& profile, const std::string& directory, bool /*readable*/,
                                     bool /*found*/, const std::string& /*answerAddress*/) {
    Take(profile, directory, EvidenceKind::Answer);
}

void EvidenceCamera::Take(const std::string& profile, const std::string& directory, EvidenceKind kind) {
    if (directory.empty() || !Settings::Current().evidence) {
        return;
    }
    auto* pending = new PendingPicture{this, profile, directory, kind};
    webkit_web_view_get_snapshot(m_page.Browser().GetWebView(), WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, m_cancellable, &EvidenceCamera::OnSnapshot, pending);
}

void EvidenceCamera::Keep(const std::string& profile, const std::string& directory, EvidenceKind kind,
                          EvidencePixels page) {
    const Settings settings = Settings::Current();
    auto* job = new PictureJob{std::move(page),
                               profile,
                               directory,
                               kind,
                               std::time(nullptr),
                               m_session.Paths().evidence,
                               {settings.evidence, settings.evidenceSizeLimit, settings.evidencePictureLimit},
                               {},
                               {}};
    GTask* task = g_task_new(nullptr, m_cancellable, &EvidenceCamera::OnPictureWritten, this);
    g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<PictureJob*>(data); });
    g_task_run_in_thread(task, &EncodeAndSave);
    g_object_unref(task);
}

void EvidenceCamera::OnPictureWritten(GObject* /*source*/, GAsyncResult* result, gpointer self) {
    GError* rawError = nullptr;
    // False once the camera is gone (its cancellable cancelled): self is not touched then.
    const bool finished = g_task_propagate_boolean(G_TASK(result), &rawError);
    const GErrorPtr error(rawError);
    if (!finished) {
        return;
    }
    const auto* job = static_cast<const PictureJob*>(g_task_get_task_data(G_TASK(result)));
    GuardCallback("the evidence picture's handler",
                  [&] { static_cast<EvidenceCamera*>(self)->Written(job->written, job->error); });
}

void EvidenceCamera::Written(const std::filesystem::path& written, const std::string& error) {
    if (!error.empty() && !m_faultReported) {
        // Once: a folder that cannot be written would otherwise interrupt
        // every submission. The submission itself goes on as before.
        m_faultReported = true;
        m_messages.Show(error + "\n\nSubmissions go on as before; no picture of them is kept.", kApplicationName,
                        MessageIcon::Warning);
    }
    if (!written.empty()) {
        for (const auto& handler : m_onSaved) {
            handler(written);
        }
    }
}

} // namespace vantorel
