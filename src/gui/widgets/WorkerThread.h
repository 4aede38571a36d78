#pragma once

#include <glibmm/dispatcher.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vantorel {

// Runs one job on a thread of its own, so the main loop keeps running, and
// tells the main loop how it goes and when it has ended. The job polls
// CancelFlag() and reports its progress with Report(), from its thread; the
// main loop hears of the latest figures (not of each one) and, once the job
// has returned and its thread has been joined, of its end. What the job made
// it leaves where the caller's end handler reads it: the join orders the two.
// An exception that leaves the job ends it as a failure, with its text.
// Made, started and destroyed on the main loop's thread.
class WorkerThread {
public:
    // The figures the job reported last; total 0 when it is not known.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    // failure: the text of an exception that left the job; nothing when it returned.
    using Finished = std::function<void(std::optional<std::string> failure)>;

    // name says what the job is, for the report of an exception ("the check").
    explicit WorkerThread(const char* name);
    // Asks a job still running to stop and waits for it; its end is not told.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Where the main loop hears of the progress; none: nowhere.
    void OnProgress(Progress progress) { m_onProgress = std::move(progress); }
    // Runs job on a new thread and, when it has ended, finished on the main
    // loop. False when no thread could be made: nothing runs and finished is
    // never called. One job at a time.
    bool Start(std::function<void()> job, Finished finished);
    // Called by Cancel on its thread, for a job that is stopped by a call
    // (such as DirectoryImport::Cancel) rather than by a flag it polls.
    void OnCancel(std::function<void()> handler) { m_onCancel = std::move(handler); }
    // Asks the job to stop: CancelFlag() turns true, and the cancel handler runs.
    void Cancel();
    // Waits for the job, if it runs, after asking it to stop; its end is not told.
    void Stop();
    // From the start of the job until its end has been taken.
    bool IsRunning() const { return m_thread.joinable(); }

    // For the job, on its thread: the flag to poll, and its progress.
    const std::atomic<bool>* CancelFlag() const { return &m_cancel; }
    void Report(std::uint64_t done, std::uint64_t total);
    // The count the job reported last.
    std::uint64_t Done() const { return m_done; }

private:
    void OnProgressSignal();
    void OnDoneSignal();

    const char* m_name;
    std::function<void()> m_job;
    Finished m_finished;
    Progress m_onProgress;
    std::function<void()> m_onCancel;
    std::optional<std::string> m_failure; // written by the job's thread before it signals its end

    // Shared with the job's thread.
    Glib::Dispatcher m_progressSignal;
    Glib::Dispatcher m_doneSignal;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_progressPending{false};
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::thread m_thread;
};

} // namespace vantorel
