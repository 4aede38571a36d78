#pragma once

#include "checks/PageCheck.h"
#include "widgets/WorkerDialog.h"

#include <functional>
#include <optional>
#include <vector>

namespace vantorel {

// The modal progress dialog of the network checks (the submission page check,
// the listing check). Once shown it runs the check on a worker thread of its
// own and shows how many directories are done. Cancel (also Escape and the close box) tells the worker to stop,
// which it does within a poll of the network (a tenth of a second); the
// dialog ends when the worker has ended, never before, so no transfer
// outlives it. Destroying it while the worker runs cancels and joins too.
class PageCheckDialog : public WorkerDialog {
public:
    // The work runs on the worker thread with the options it is given (their
    // cancel flag and progress callback set by the dialog); total is the
    // count the progress callback counts up to.
    using Work = std::function<void(const PageCheckOptions& options)>;

    PageCheckDialog(Gtk::Window& parent, std::vector<PageCheckTarget> targets, PageCheckOptions options = {});
    // Runs the work modally with RunWork: true when it ran to its end, false
    // when cancelled or stopped on an error. An exception that leaves the
    // work stops it: the user is told in a message box over the parent, and
    // what the work had made is dropped.
    PageCheckDialog(Gtk::Window& parent, const Glib::ustring& title, const Glib::ustring& text, std::size_t total,
                    Work work, PageCheckOptions options = {});
    ~PageCheckDialog() override;

    // Runs the check modally: the results, or nothing when it was cancelled
    // or stopped on an error.
    std::optional<std::vector<PageCheckResult>> RunCheck();

private:
    std::vector<PageCheckResult> m_results;
};

} // namespace vantorel
