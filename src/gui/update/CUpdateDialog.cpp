#include "update/CUpdateDialog.h"

#include "platform/CallbackGuard.h"

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>

#include <system_error>

namespace vantorel {

namespace {

// The worker starts this long after the dialog is shown, so the dialog is on
// the screen before the work begins.
constexpr unsigned kStartDelayMs = 50;

} // namespace

CUpdateDialog::CUpdateDialog(Gtk::Window& parent, UpdateParameters parameters, Download download)
    : Gtk::Dialog("Update directory database", parent, true), m_parameters(std::move(parameters)),
      m_download(std::move(download)), m_text("Please wait while the directory database is updated"),
      m_cancelButton("_Cancel", true) {
    set_deletable(false);
    set_resizable(false);
    set_border_width(12);

    m_text.set_xalign(0.0f);
    m_progress.set_name("update-progress");
    m_progress.set_show_text(true);
    m_progress.set_pulse_step(0.05);
    Gtk::Box* area = get_content_area();
    area->set_spacing(10);
    area->pack_start(m_text, Gtk::PACK_SHRINK);
    area->pack_start(m_progress, Gtk::PACK_SHRINK);
    // The button is not a response button: a response would end the dialog
    // while the worker still runs. The worker's end ends it.
    m_cancelButton.set_name("update-cancel");
    m_cancelButton.signal_clicked().connect(sigc::mem_fun(*this, &CUpdateDialog::Cancel));
    m_buttons.set_layout(Gtk::BUTTONBOX_END);
    m_buttons.pack_start(m_cancelButton, Gtk::PACK_SHRINK);
    area->pack_start(m_buttons, Gtk::PACK_SHRINK);
    get_action_area()->hide();
    show_all_children();

    m_progressDispatcher.connect(sigc::mem_fun(*this, &CUpdateDialog::OnWorkerProgress));
    m_doneDispatcher.connect(sigc::mem_fun(*this, &CUpdateDialog::OnWorkerDone));
}

CUpdateDialog::~CUpdateDialog() {
    m_startTimer.disconnect();
    if (m_worker.joinable()) {
        m_cancel = true;
        m_worker.join();
    }
}

void CUpdateDialog::on_map() {
    Gtk::Dialog::on_map();
    if (!m_started && !m_cancelled && !m_startTimer.connected()) {
        m_startTimer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CUpdateDialog::OnTimer), kStartDelayMs);
    }
}

bool CUpdateDialog::on_event(GdkEvent* event) {
    // Escape and the window manager's close both arrive as a delete event.
    // It cancels, and is stopped here, before Gtk::Dialog would turn it into
    // a response: only the worker's end ends this dialog once it has started.
    if (event->type == GDK_DELETE) {
        Cancel();
        return true;
    }
    return Gtk::Dialog::on_event(event);
}

void CUpdateDialog::Cancel() {
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    m_cancelButton.set_sensitive(false);
    if (!m_started) {
        m_startTimer.disconnect();
        m_outcome = UpdateOutcome(UpdateOutcome::Cancelled, UpdateFailure::Cancelled, "cancelled before the start");
        response(UpdateOutcome::Cancelled);
        return;
    }
    m_cancel = true;
}

bool CUpdateDialog::OnTimer() {
    StartWorker();
    return false; // once
}

void CUpdateDialog::StartWorker() {
    m_started = true;
    if (m_parameters.updateUrl.empty() || m_parameters.databasePath.empty()) {
        response(UpdateOutcome::InternalError);
        return;
    }
    m_parameters.cancel = &m_cancel;
    m_parameters.onProgress = [this](std::uint64_t received, std::optional<std::uint64_t> total) {
        m_received = received;
        m_total = total.value_or(0);
        // One wake-up at a time: the GUI reads the latest figures when it gets there.
        if (!m_progressPending.exchange(true)) {
            m_progressDispatcher.emit();
        }
    };
    try {
        m_worker = std::thread([this] {
            const std::optional<std::string> failure =
                CatchWorkerFailure("the update", [this] { m_outcome = m_download(m_parameters); });
            if (failure) {
                m_outcome = UpdateOutcome(UpdateOutcome::NotRetrieved, UpdateFailure::Internal, *failure);
            }
            m_doneDispatcher.emit();
        });
    } catch (const std::system_error&) {
        response(UpdateOutcome::InternalError);
    }
}

void CUpdateDialog::OnWorkerProgress() {
    m_progressPending = false;
    const std::uint64_t received = m_received;
    const std::uint64_t total = m_total;
    if (total > 0) {
        m_progress.set_fraction(std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
        m_progress.set_text(Glib::format_size(received) + " of " + Glib::format_size(total));
    } else {
        m_progress.pulse();
        m_progress.set_text(Glib::format_size(received));
    }
}

void CUpdateDialog::OnWorkerDone() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // Whatever else stopped the worker once the user cancelled, the user
    // asked for nothing more to happen; only an update already installed is
    // reported as such.
    if (m_cancelled && m_outcome != UpdateOutcome::Installed) {
        m_outcome.result = UpdateOutcome::Cancelled;
    }
    response(m_outcome.result);
}

UpdateOutcome RunDatabaseUpdate(Gtk::Window& parent, const UpdateParameters& parameters) {
    CUpdateDialog dialog(parent, parameters);
    const UpdateOutcome ended = UpdateOutcomeFromDialogResult(dialog.run());
    return ended == UpdateOutcome::InternalError ? ended : dialog.Outcome();
}

} // namespace vantorel
