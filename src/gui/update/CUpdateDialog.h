#pragma once

#include "update/UpdateOutcome.h"
#include "update/UpdateWorker.h"
#include "widgets/WorkerDialog.h"

#include <functional>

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
class CUpdateDialog : public WorkerDialog {
public:
    // The download the worker runs: RunUpdate, or a stand-in in a test.
    using Download = std::function<UpdateOutcome(const UpdateParameters& parameters)>;

    CUpdateDialog(Gtk::Window& parent, UpdateParameters parameters, Download download = &RunUpdate);
    ~CUpdateDialog() override;

    // The worker's whole outcome, failure and detail included, once the
    // dialog has ended with the worker's result.
    const UpdateOutcome& Outcome() const { return m_outcome; }

protected:
    int EndResponse(const End& end) override;

private:
    UpdateOutcome m_outcome; // written by the worker, read once it has been joined
};

// The update command's dialog part: shows the wait dialog over parent, runs
// the update and returns how it ended, with the worker's failure and detail
// when it ran. The caller reports the outcome (UpdateOutcomeMessage, or the
// status line after Cancelled) and, after Installed, reloads the database.
UpdateOutcome RunDatabaseUpdate(Gtk::Window& parent, const UpdateParameters& parameters);

} // namespace vantorel
