#pragma once

#include "update/UpdateOutcome.h"
#include "update/UpdateWorker.h"

#include <glibmm/dispatcher.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace vantorel {

// The modal wait dialog of the database update. Shortly after it is shown it
// runs the download worker on a thread of its own and ends itself with the
// worker's result as its response (UpdateOutcome::Installed or NotRetrieved),
// or with UpdateOutcome::InternalError when there is nothing to run or no
// thread. Its one button, Cancel, and Escape (or the window manager's close;
// it has no close box) cancel the update: the download stops within the
// worker's poll interval, its temporary file goes, and the dialog ends with
// UpdateOutcome::Cancelled once the worker has returned, unless the update
// was already installed. The main loop keeps running meanwhile, so it
// repaints and shows the progress. Destroying it while the worker runs
// cancels the download and waits for the thread. An exception that leaves
// the download ends it as NotRetrieved with the failure Internal: the
// database is replaced only by the download's last step, so it stays as it
// was.
class CUpdateDialog : public Gtk::Dialog {
public:
    // The download the worker runs: RunUpdate, or a stand-in in a test.
    using Download = std::function<UpdateOutcome(const UpdateParameters& parameters)>;

    CUpdateDialog(Gtk::Window& parent, UpdateParameters parameters, Download download = &RunUpdate);
    ~CUpdateDialog() override;

    // True from the start of the worker until its result has been taken.
    bool IsWorking() const { return m_worker.joinable(); }

    // What Cancel and Escape do: asks the worker to stop, or ends the dialog
    // at once when the worker has not started.
    void Cancel();

    // The worker's whole outcome, failure and detail included, once the
    // dialog has ended with the worker's result.
    const UpdateOutcome& Outcome() const { return m_outcome; }

protected:
    void on_map() override;
    bool on_event(GdkEvent* event) override;

private:
    bool OnTimer();
    void StartWorker();
    void OnWorkerProgress();
    void OnWorkerDone();

    UpdateParameters m_parameters;
    Download m_download;
    Gtk::Label m_text;
    Gtk::ProgressBar m_progress;
    Gtk::ButtonBox m_buttons;
    Gtk::Button m_cancelButton;
    sigc::connection m_startTimer;
    bool m_started = false;
    bool m_cancelled = false;

    // Shared with the worker thread.
    Glib::Dispatcher m_progressDispatcher;
    Glib::Dispatcher m_doneDispatcher;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_progressPending{false};
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::uint64_t> m_total{0}; // 0: not announced
    UpdateOutcome m_outcome;               // written by the worker, read once it has been joined
    std::thread m_worker;
};

// The update command's dialog part: shows the wait dialog over parent, runs
// the update and returns how it ended, with the worker's failure and detail
// when it ran. The caller reports the outcome (UpdateOutcomeMessage, or the
// status line after Cancelled) and, after Installed, reloads the database.
UpdateOutcome RunDatabaseUpdate(Gtk::Window& parent, const UpdateParameters& parameters);

} // namespace vantorel
