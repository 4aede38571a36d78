// The dialog of a long job on its own: the progress the job reports, Cancel
// for a job that is stopped by a call of its own (as an import run is) rather
// than by the flag it polls, what a cancelled job finished kept, and a job
// that runs to its end.

#include "widgets/WorkerDialog.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vantorel::test {
namespace {

Glib::ustring Counted(std::uint64_t done, std::uint64_t total) {
    return std::to_string(done) + " of " + std::to_string(total) + " done";
}

TEST(WorkerDialog, CancelCallsTheJobsOwnStopAndWhatItFinishedIsKept) {
    Gtk::Window parent;
    std::mutex mutex;
    std::condition_variable signal;
    bool stopped = false;      // the job's own stop
    std::vector<int> finished; // what the job made, read once it has ended
    int cancelCalls = 0;
    WorkerDialog dialog(parent, "Import Sample", "Importing", "the import", [&](WorkerThread& worker) {
        for (int item = 0; item < 3; ++item) {
            finished.push_back(item);
            worker.Report(finished.size(), 10);
        }
        // The fourth item waits until the run is stopped (bounded, so a cancel
        // that never reaches the job fails the test rather than hanging it).
        std::unique_lock<std::mutex> lock(mutex);
        signal.wait_for(lock, std::chrono::seconds(30), [&] { return stopped; });
    });
    dialog.SetProgressText(Counted);
    dialog.SetCancelHandler([&] {
        ++cancelCalls;
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        signal.notify_all();
    });
    DialogResponder responder([&](Gtk::Dialog&) {
        EXPECT_TRUE(PumpUntil([&] { return dialog.ProgressBar().get_text() == "3 of 10 done"; }))
            << dialog.ProgressBar().get_text().raw();
        EXPECT_DOUBLE_EQ(dialog.ProgressBar().get_fraction(), 0.3);
        EXPECT_EQ(dialog.DoneCount(), 3u);
        EXPECT_TRUE(dialog.IsWorking());
        dialog.CancelButton().clicked();
    });
    EXPECT_FALSE(dialog.RunWork());
    EXPECT_EQ(responder.HandledCount(), 1);
    EXPECT_EQ(cancelCalls, 1);
    EXPECT_FALSE(dialog.IsWorking());
    EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerDialog, AJobThatRunsToItsEndEndsTheDialogWithIt) {
    Gtk::Window parent;
    bool ran = false;
    WorkerDialog dialog(parent, "Sample", "Working", "the sample", [&](WorkerThread& worker) {
        worker.Report(2, 2);
        ran = !worker.CancelFlag()->load();
    });
    EXPECT_TRUE(dialog.RunWork());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dialog.IsWorking());
}

} // namespace
} // namespace vantorel::test
