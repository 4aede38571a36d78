#include "update/CUpdateDialog.h"

#include <glibmm/miscutils.h>

namespace vantorel {

namespace {

// The worker starts this long after the dialog is shown, so the dialog is on
// the screen before the work begins.
constexpr unsigned kStartDelayMs = 50;

// The download with the dialog's cancel flag and progress, writing its
// outcome; nothing to run without an address or a database path.
WorkerDialog::Job DownloadJob(UpdateParameters parameters, CUpdateDialog::Download download, UpdateOutcome& outcome) {
    if (parameters.updateUrl.empty() || parameters.databasePath.empty()) {
        return nullptr;
    }
    return [parameters = std::move(parameters), download = std::move(download), &outcome](WorkerThread& worker) {
        UpdateParameters running = parameters;
        running.cancel = worker.CancelFlag();
        running.onProgress = [&worker](std::uint64_t received, std::optional<std::uint64_t> total) {
            worker.Report(received, total.value_or(0));
        };
        outcome = download(running);
    };
}

} // namespace

// The job keeps a reference to m_outcome, which is made before the job can run.
CUpdateDialog::CUpdateDialog(Gtk::Window& parent, UpdateParameters parameters, Download download)
    : WorkerDialog(parent, "Update directory database", "Please wait while the directory database is updated",
                   "the update", DownloadJob(std::move(parameters), std::move(download), m_outcome)) {
    set_deletable(false);
    SetStartDelay(kStartDelayMs);
    ProgressBar().set_name("update-progress");
    ProgressBar().set_pulse_step(0.05);
    SetProgressText([](std::uint64_t received, std::uint64_t total) {
        return total > 0 ? Glib::format_size(received) + " of " + Glib::format_size(total)
                         : Glib::format_size(received);
    });
    CancelButton().set_name("update-cancel");
}

CUpdateDialog::~CUpdateDialog() {
    StopWork();
}

int CUpdateDialog::EndResponse(const End& end) {
    if (!end.ran) {
        if (end.cancelled) {
            m_outcome = UpdateOutcome(UpdateOutcome::Cancelled, UpdateFailure::Cancelled, "cancelled before the start");
            return UpdateOutcome::Cancelled;
        }
        return UpdateOutcome::InternalError;
    }
    if (end.failure) {
        m_outcome = UpdateOutcome(UpdateOutcome::NotRetrieved, UpdateFailure::Internal, *end.failure);
    }
    // Whatever else stopped the worker once the user cancelled, the user
    // asked for nothing more to happen; only an update already installed is
    // reported as such.
    if (end.cancelled && m_outcome != UpdateOutcome::Installed) {
        m_outcome.result = UpdateOutcome::Cancelled;
    }
    return m_outcome.result;
}

UpdateOutcome RunDatabaseUpdate(Gtk::Window& parent, const UpdateParameters& parameters) {
    CUpdateDialog dialog(parent, parameters);
    const UpdateOutcome ended = UpdateOutcomeFromDialogResult(dialog.run());
    return ended == UpdateOutcome::InternalError ? ended : dialog.Outcome();
}

} // namespace vantorel
