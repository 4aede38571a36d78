/*
 * Runs a network check modally on a worker thread through WorkerDialog, with progress shown as "n
 * of total checked". CheckJob wraps the work so each run gets a copy of the options carrying the
 * worker's cancel flag and a progress callback. The targets constructor supplies work that stores
 * RunPageChecks' results in m_results, and RunCheck hands them out only when RunWork reports that
 * the work ran to its end.
 */
#include "checks/PageCheckDialog.h"

namespace vantorel {
namespace {

// The work with the dialog's cancel flag and a progress that counts to total.
WorkerDialog::Job CheckJob(std::size_t total, PageCheckDialog::Work work, PageCheckOptions options) {
    // The options are copied into the job and copied again on each run, so the caller's cancel
    // flag and progress callback are never overwritten.
    return [total, work = std::move(work), options = std::move(options)](WorkerThread& worker) {
        PageCheckOptions running = options;
        running.cancel = worker.CancelFlag();
        // The count passed second by the check is ignored; progress is always reported against the
        // dialog's total, e.g. done 3 with total 12 shows "3 of 12 checked".
        running.onProgress = [&worker, total](std::size_t done, std::size_t) { worker.Report(done, total); };
        work(running);
    };
}

} // namespace

// The work keeps a reference to m_results, which is made before the work can run.
PageCheckDialog::PageCheckDialog(Gtk::Window& parent, std::vector<PageCheckTarget> targets, PageCheckOptions options)
    : PageCheckDialog(
          parent, "Check Submission Pages", "Fetching the submission page of every directory", targets.size(),
          [this, targets](const PageCheckOptions& running) { m_results = RunPageChecks(targets, running); },
          std::move(options)) {}

PageCheckDialog::PageCheckDialog(Gtk::Window& parent, const Glib::ustring& title, const Glib::ustring& text,
                                 std::size_t total, Work work, PageCheckOptions options)
    : WorkerDialog(parent, title, text, "the check", CheckJob(total, std::move(work), std::move(options))) {
    ProgressBar().set_name("page-check-progress");
    SetProgressText([](std::uint64_t done, std::uint64_t total) {
        return std::to_string(done) + " of " + std::to_string(total) + " checked";
    });
    SetStoppingText("Stopping…");
    ShowProgress(0, total);
}

PageCheckDialog::~PageCheckDialog() {
    // Stops and joins a running worker before members such as m_results, which the work writes,
    // are destroyed.
    StopWork();
}

std::optional<std::vector<PageCheckResult>> PageCheckDialog::RunCheck() {
    if (!RunWork()) {
        return std::nullopt;
    }
    // The results are moved out, so m_results is left without them after this call.
    return std::move(m_results);
}

} // namespace vantorel
