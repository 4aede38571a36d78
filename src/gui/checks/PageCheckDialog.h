#pragma once

#include "checks/PageCheck.h"

#include <glibmm/dispatcher.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace vantorel {

// The modal progress dialog of the network checks (the submission page check,
// the listing check). Once shown it runs the check on a worker thread of its
// own and shows how many directories are done. Cancel (also Escape and the close box) tells the worker to stop,
// which it does within a poll of the network (a tenth of a second); the
// dialog ends when the worker has ended, never before, so no transfer
// outlives it. Destroying it while the worker runs cancels and joins too.
class PageCheckDialog : public Gtk::Dialog {
public:
    // The work runs on the worker thread with the options it is given (their
    // cancel flag and progress callback set by the dialog); total is the
    // count the progress callback counts up to.
    using Work = std::function<void(const PageCheckOptions& options)>;

    PageCheckDialog(Gtk::Window& parent, std::vector<PageCheckTarget> targets, PageCheckOptions options = {});
    PageCheckDialog(Gtk::Window& parent, const Glib::ustring& title, const Glib::ustring& text, std::size_t total,
                     Work work, PageCheckOptions options = {});
    ~PageCheckDialog() override;

    // Runs the check modally: the results, or nothing when it was cancelled
    // or stopped on an error.
    std::optional<std::vector<PageCheckResult>> RunCheck();
    // Runs the work modally: true when it ran to its end, false when cancelled
    // or stopped on an error. An exception that leaves the work stops it: the
    // user is told in a message box over the parent, and what the work had
    // made is dropped.
    bool RunWork();

    void Cancel();
    bool IsWorking() const { return m_worker.joinable(); }
    std::size_t DoneCount() const { return m_done; }
    Gtk::Button& CancelButton() { return m_cancelButton; }

protected:
    void on_map() override;
    bool on_event(GdkEvent* event) override;

private:
    void StartWorker();
    void OnWorkerProgress();
    void OnWorkerDone();
    // Runs the dialog; true when the work ran to its end. Tells the user when it failed.
    bool RunToEnd();

    std::size_t m_total = 0;
    Work m_work;
    PageCheckOptions m_options;
    Gtk::Label m_text;
    Gtk::ProgressBar m_progress;
    Gtk::Button m_cancelButton{"_Cancel", true};
    bool m_started = false;
    std::vector<PageCheckResult> m_results;

    // Shared with the worker thread.
    Glib::Dispatcher m_progressDispatcher;
    Glib::Dispatcher m_doneDispatcher;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_progressPending{false};
    std::atomic<std::size_t> m_done{0};
    std::optional<std::string> m_failure; // written by the worker before it signals the end
    std::thread m_worker;
    Gtk::Window& m_parent;
};

} // namespace vantorel
