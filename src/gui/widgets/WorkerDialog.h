#pragma once

#include "widgets/WorkerThread.h"

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantorel {

// The modal dialog of a long job: a line of text, a progress bar and Cancel.
// Once it is shown (after the start delay) it runs the job on a WorkerThread
// and shows the progress the job reports; it ends itself, with the response
// EndResponse gives, when the job has ended, never before, so nothing the job
// does outlives it. Cancel, Escape and the window manager's close ask the job
// to stop (it polls the worker's CancelFlag()); before the job has started
// they end the dialog at once. The main loop keeps running meanwhile.
// Destroying the dialog while the job runs asks it to stop and waits for it.
class WorkerDialog : public Gtk::Dialog {
public:
    // Runs on the worker's thread; reads worker.CancelFlag(), reports with worker.Report().
    using Job = std::function<void(WorkerThread& worker)>;
    // The bar's text for the figures reported (total 0: not known).
    using ProgressText = std::function<Glib::ustring(std::uint64_t done, std::uint64_t total)>;

    // How the job ended, for EndResponse.
    struct End {
        bool ran = false;                   // false: cancelled before it started, or nothing to run, or no thread
        bool cancelled = false;             // the user asked it to stop
        std::optional<std::string> failure; // an exception left the job: its text
    };

    // name says what the job is, for the report of an exception ("the check").
    // An empty job ends the dialog as soon as it would start, as not run.
    WorkerDialog(Gtk::Window& parent, const Glib::ustring& title, const Glib::ustring& text, const char* name, Job job);
    ~WorkerDialog() override;

    // The bar's text; without one the bar shows its percentage.
    void SetProgressText(ProgressText text) { m_progressText = std::move(text); }
    // The job starts this long after the dialog is shown: 0, at once.
    void SetStartDelay(unsigned milliseconds) { m_startDelay = milliseconds; }
    // What the line of text says once the user has cancelled; none: it stays.
    void SetStoppingText(const Glib::ustring& text) { m_stoppingText = text; }
    // For a job that is stopped by a call rather than by the flag it polls:
    // what Cancel calls, on the main loop, while the job runs.
    void SetCancelHandler(std::function<void()> handler) { m_worker.OnCancel(std::move(handler)); }
    // Shows these figures as the job's progress would.
    void ShowProgress(std::uint64_t done, std::uint64_t total);

    // Runs the dialog modally: true when the job ran to its end, false when
    // it was cancelled or could not run. An exception that left the job is
    // told in a message box over the parent ("<title> stopped on an internal
    // error"), and false.
    bool RunWork();

    // What Cancel and Escape do.
    void Cancel();
    bool IsWorking() const { return m_worker.IsRunning(); }
    std::uint64_t DoneCount() const { return m_worker.Done(); }
    Gtk::Button& CancelButton() { return m_cancelButton; }
    Gtk::ProgressBar& ProgressBar() { return m_progress; }

protected:
    // The response the dialog ends with. By default Gtk::RESPONSE_OK when the
    // job ran to its end uncancelled, else Gtk::RESPONSE_CANCEL.
    virtual int EndResponse(const End& end);
    // Waits for the job after asking it to stop; a class whose members the
    // job uses calls this from its destructor, before they go.
    void StopWork() { m_worker.Stop(); }

    void on_map() override;
    bool on_event(GdkEvent* event) override;

private:
    void StartJob();
    void Finish(End end);

    Gtk::Window& m_parent;
    Job m_job;
    ProgressText m_progressText;
    Glib::ustring m_stoppingText;
    unsigned m_startDelay = 0;
    Gtk::Label m_text;
    Gtk::ProgressBar m_progress;
    Gtk::ButtonBox m_buttons;
    Gtk::Button m_cancelButton{"_Cancel", true};
    sigc::connection m_startTimer;
    bool m_started = false;
    bool m_cancelled = false;
    std::optional<std::string> m_failure;
    WorkerThread m_worker; // last: gone first, with its job
};

} // namespace vantorel
