#include "checks/PageCheckDialog.h"

#include "platform/CallbackGuard.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/messagedialog.h>

#include <system_error>

namespace vantorel {

PageCheckDialog::PageCheckDialog(Gtk::Window& parent, std::vector<PageCheckTarget> targets, PageCheckOptions options)
    : PageCheckDialog(parent, "Check Submission Pages", "Fetching the submission page of every directory",
                       targets.size(), Work(), std::move(options)) {
    m_work = [this, targets = std::move(targets)](const PageCheckOptions& running) {
        m_results = RunPageChecks(targets, running);
    };
}

PageCheckDialog::PageCheckDialog(Gtk::Window& parent, const Glib::ustring& title, const Glib::ustring& text,
                                   std::size_t total, Work work, PageCheckOptions options)
    : Gtk::Dialog(title, parent, true), m_total(total), m_work(std::move(work)), m_options(std::move(options)),
      m_text(text), m_parent(parent) {
    set_resizable(false);
    set_border_width(12);
    m_text.set_xalign(0.0f);
    m_progress.set_name("page-check-progress");
    m_progress.set_show_text(true);
    m_progress.set_text("0 of " + std::to_string(m_total) + " checked");
    Gtk::Box* area = get_content_area();
    area->set_spacing(10);
    area->pack_start(m_text, Gtk::PACK_SHRINK);
    area->pack_start(m_progress, Gtk::PACK_SHRINK);
    // A plain button, not a response: the dialog ends with its worker.
    get_action_area()->pack_end(m_cancelButton, Gtk::PACK_SHRINK);
    m_cancelButton.signal_clicked().connect(sigc::mem_fun(*this, &PageCheckDialog::Cancel));
    show_all_children();

    m_progressDispatcher.connect(sigc::mem_fun(*this, &PageCheckDialog::OnWorkerProgress));
    m_doneDispatcher.connect(sigc::mem_fun(*this, &PageCheckDialog::OnWorkerDone));
}

PageCheckDialog::~PageCheckDialog() {
    if (m_worker.joinable()) {
        m_cancel = true;
        m_worker.join();
    }
}

std::optional<std::vector<PageCheckResult>> PageCheckDialog::RunCheck() {
    if (!RunToEnd()) {
        return std::nullopt;
    }
    return std::move(m_results);
}

bool PageCheckDialog::RunWork() {
    return RunToEnd();
}

bool PageCheckDialog::RunToEnd() {
    const int response = run();
    if (!m_failure) {
        return response == Gtk::RESPONSE_OK;
    }
    hide();
    Gtk::MessageDialog message(m_parent, get_title() + " stopped on an internal error", false, Gtk::MESSAGE_ERROR);
    message.set_secondary_text(*m_failure + "\n\nNothing of this run was kept.");
    message.run();
    return false;
}

void PageCheckDialog::Cancel() {
    m_cancel = true;
    m_cancelButton.set_sensitive(false);
    m_text.set_text("Stopping…");
}

void PageCheckDialog::on_map() {
    Gtk::Dialog::on_map();
    if (!m_started) {
        m_started = true;
        StartWorker();
    }
}

bool PageCheckDialog::on_event(GdkEvent* event) {
    // Escape and the close box arrive as a delete event: they cancel, and the
    // dialog ends when the worker has.
    if (event->type == GDK_DELETE) {
        Cancel();
        return true;
    }
    return Gtk::Dialog::on_event(event);
}

void PageCheckDialog::StartWorker() {
    m_options.cancel = &m_cancel;
    m_options.onProgress = [this](std::size_t done, std::size_t) {
        m_done = done;
        // One wake-up at a time: the GUI reads the latest count when it gets there.
        if (!m_progressPending.exchange(true)) {
            m_progressDispatcher.emit();
        }
    };
    try {
        m_worker = std::thread([this] {
            m_failure = CatchWorkerFailure("the check", [this] { m_work(m_options); });
            m_doneDispatcher.emit();
        });
    } catch (const std::system_error&) {
        response(Gtk::RESPONSE_CANCEL);
    }
}

void PageCheckDialog::OnWorkerProgress() {
    m_progressPending = false;
    const std::size_t done = m_done;
    const std::size_t total = m_total;
    m_progress.set_fraction(total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total));
    m_progress.set_text(std::to_string(done) + " of " + std::to_string(total) + " checked");
}

void PageCheckDialog::OnWorkerDone() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
    response(m_cancel || m_failure ? Gtk::RESPONSE_CANCEL : Gtk::RESPONSE_OK);
}

} // namespace vantorel
