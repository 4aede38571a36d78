#include "widgets/WorkerThread.h"

#include "platform/CallbackGuard.h"

#include <system_error>

namespace vantorel {

WorkerThread::WorkerThread(const char* name) : m_name(name) {
    m_progressSignal.connect(sigc::mem_fun(*this, &WorkerThread::OnProgressSignal));
    m_doneSignal.connect(sigc::mem_fun(*this, &WorkerThread::OnDoneSignal));
}

WorkerThread::~WorkerThread() {
    Stop();
}

void WorkerThread::Cancel() {
    m_cancel = true;
    if (m_onCancel) {
        m_onCancel();
    }
}

void WorkerThread::Stop() {
    if (m_thread.joinable()) {
        Cancel();
        m_thread.join();
    }
}

bool WorkerThread::Start(std::function<void()> job, Finished finished) {
    m_job = std::move(job);
    m_finished = std::move(finished);
    try {
        m_thread = std::thread([this] {
            m_failure = CatchWorkerFailure(m_name, m_job);
            m_doneSignal.emit();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerThread::Report(std::uint64_t done, std::uint64_t total) {
    m_done = done;
    m_total = total;
    // One wake-up at a time: the main loop reads the latest figures when it gets there.
    if (!m_progressPending.exchange(true)) {
        m_progressSignal.emit();
    }
}

void WorkerThread::OnProgressSignal() {
    m_progressPending = false;
    if (m_onProgress) {
        m_onProgress(m_done, m_total);
    }
}

void WorkerThread::OnDoneSignal() {
    if (!m_thread.joinable()) {
        return; // stopped: its end is not told
    }
    m_thread.join();
    // The handler may run a main loop (a message box) or start another job.
    const Finished finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished) {
        finished(std::move(m_failure));
    }
}

} // namespace vantorel
