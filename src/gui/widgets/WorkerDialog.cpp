#include "widgets/WorkerDialog.h"

#include "widgets/GtkUserMessages.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <algorithm>

namespace vantorel {

WorkerDialog::WorkerDialog(Gtk::Window& parent, const Glib::ustring& title, const Glib::ustring& text, const char* name,
                           Job job)
    : Gtk::Dialog(title, parent, true), m_parent(parent), m_job(std::move(job)), m_text(text), m_worker(name) {
    set_resizable(false);
    set_border_width(12);
    m_text.set_xalign(0.0f);
    m_progress.set_show_text(true);
    Gtk::Box* area = get_content_area();
    area->set_spacing(10);
    area->pack_start(m_text, Gtk::PACK_SHRINK);
    area->pack_start(m_progress, Gtk::PACK_SHRINK);
    // The button is not a response button: a response would end the dialog
    // while the job still runs. The job's end ends it.
    m_cancelButton.signal_clicked().connect(sigc::mem_fun(*this, &WorkerDialog::Cancel));
    m_buttons.set_layout(Gtk::BUTTONBOX_END);
    m_buttons.pack_start(m_cancelButton, Gtk::PACK_SHRINK);
    area->pack_start(m_buttons, Gtk::PACK_SHRINK);
    get_action_area()->hide();
    show_all_children();
    m_worker.OnProgress([this](std::uint64_t done, std::uint64_t total) { ShowProgress(done, total); });
}

WorkerDialog::~WorkerDialog() {
    m_startTimer.disconnect();
}

void WorkerDialog::ShowProgress(std::uint64_t done, std::uint64_t total) {
    if (total > 0) {
        m_progress.set_fraction(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    } else {
        m_progress.pulse();
    }
    if (m_progressText) {
        m_progress.set_text(m_progressText(done, total));
    }
}

void WorkerDialog::on_map() {
    Gtk::Dialog::on_map();
    if (m_started || m_cancelled || m_startTimer.connected()) {
        return;
    }
    if (m_startDelay == 0) {
        StartJob();
        return;
    }
    // So the dialog is on the screen before the work begins.
    m_startTimer = Glib::signal_timeout().connect(
        [this] {
            StartJob();
            return false; // once
        },
        m_startDelay);
}

bool WorkerDialog::on_event(GdkEvent* event) {
    // Escape and the window manager's close both arrive as a delete event.
    // It cancels, and is stopped here, before Gtk::Dialog would turn it into
    // a response: only the job's end ends this dialog once it has started.
    if (event->type == GDK_DELETE) {
        Cancel();
        return true;
    }
    return Gtk::Dialog::on_event(event);
}

void WorkerDialog::Cancel() {
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    m_cancelButton.set_sensitive(false);
    if (!m_started) {
        m_startTimer.disconnect();
        Finish(End{false, true, std::nullopt});
        return;
    }
    if (!m_stoppingText.empty()) {
        m_text.set_text(m_stoppingText);
    }
    m_worker.Cancel();
}

void WorkerDialog::StartJob() {
    m_started = true;
    const bool started = m_job && m_worker.Start([this] { m_job(m_worker); },
                                                 [this](std::optional<std::string> failure) {
                                                     Finish(End{true, m_cancelled, std::move(failure)});
                                                 });
    if (!started) {
        Finish(End{});
    }
}

void WorkerDialog::Finish(End end) {
    m_failure = end.failure;
    response(EndResponse(end));
}

int WorkerDialog::EndResponse(const End& end) {
    return end.ran && !end.cancelled && !end.failure ? Gtk::RESPONSE_OK : Gtk::RESPONSE_CANCEL;
}

bool WorkerDialog::RunWork() {
    const int response = run();
    if (!m_failure) {
        return response == Gtk::RESPONSE_OK;
    }
    hide();
    GtkUserMessages messages;
    messages.SetParent(&m_parent);
    messages.ShowDetailed(get_title() + " stopped on an internal error", *m_failure + "\n\nNothing of this run was kept.",
                          get_title(), MessageIcon::Error);
    return false;
}

} // namespace vantorel
