#include "history/EvidenceCamera.h"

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

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void OnSnapshot(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingPicture> pending(static_cast<PendingPicture*>(data));
    GError* rawError = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &rawError);
    GErrorPtr error(rawError);
    if (surface == nullptr) {
        // Cancelled: the camera is gone. Otherwise the page had nothing to
        // show (a download, a closed view): there is no picture to keep.
        return;
    }
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, &AppendPng, &png);
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) {
        pending->camera->Keep(pending->profile, pending->directory, pending->kind, png);
    }
}

} // namespace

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
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, m_cancellable, &OnSnapshot, pending);
}

void EvidenceCamera::Keep(const std::string& profile, const std::string& directory, EvidenceKind kind,
                          const std::string& png) {
    const Settings settings = Settings::Current();
    const EvidenceFolder folder(m_session.Paths().evidence, {settings.evidence, settings.evidenceSizeLimit});
    std::string error;
    const std::filesystem::path written = folder.Save(profile, directory, std::time(nullptr), kind, png, error);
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
