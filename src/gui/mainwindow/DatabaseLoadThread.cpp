#include "mainwindow/DatabaseLoadThread.h"

#include <new>
#include <utility>

namespace vantorel {

DatabaseLoadThread::DatabaseLoadThread(Reader reader) : m_reader(std::move(reader)) {}

void DatabaseLoadThread::Start(std::string path) {
    const bool started = m_worker.Start(
        [this, path = std::move(path)] {
            try {
                m_outcome = m_reader(path);
            } catch (const std::bad_alloc&) {
                m_outcome = {};
                m_outcome.status = DirectoryModel::ReadStatus::OutOfMemory; // told as a load on this thread tells it
            }
        },
        [this](std::optional<std::string> failure) { OnRead(failure.has_value()); });
    if (!started) {
        OnRead(true);
    }
}

void DatabaseLoadThread::OnRead(bool failed) {
    if (failed) {
        m_outcome.model.reset();
        m_outcome.status = DirectoryModel::ReadStatus::Failed;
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
    // The receiver may show a message box, whose main loop must find this done.
    const Done done = std::move(m_done);
    done(std::move(m_outcome));
}

} // namespace vantorel
