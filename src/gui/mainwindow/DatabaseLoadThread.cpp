#include "mainwindow/DatabaseLoadThread.h"

#include "platform/CallbackGuard.h"

#include <new>
#include <utility>

namespace vantorel {

DatabaseLoadThread::DatabaseLoadThread(Reader reader) : m_reader(std::move(reader)) {
    m_finished.connect(sigc::mem_fun(*this, &DatabaseLoadThread::OnFinished));
}

DatabaseLoadThread::~DatabaseLoadThread() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void DatabaseLoadThread::Start(std::string path) {
    m_thread = std::thread([this, path = std::move(path)] {
        DirectoryModel::ReadOutcome outcome;
        const std::optional<std::string> failure = CatchWorkerFailure("the directory database's load", [&] {
            try {
                outcome = m_reader(path);
            } catch (const std::bad_alloc&) {
                outcome.status = DirectoryModel::ReadStatus::OutOfMemory; // told as a load on this thread tells it
            }
        });
        if (failure) {
            outcome.model.reset();
            outcome.status = DirectoryModel::ReadStatus::Failed;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_outcome = std::move(outcome);
        }
        m_finished.emit();
    });
}

void DatabaseLoadThread::OnFinished() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_read = true;
    Deliver();
}

void DatabaseLoadThread::WhenRead(Done done) {
    m_done = std::move(done);
    Deliver();
}

void DatabaseLoadThread::Deliver() {
    if (!m_read || !m_done || m_delivered) {
        return;
    }
    m_delivered = true;
    DirectoryModel::ReadOutcome outcome;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        outcome = std::move(m_outcome);
    }
    // The receiver may show a message box, whose main loop must find this done.
    const Done done = std::move(m_done);
    done(std::move(outcome));
}

} // namespace vantorel
