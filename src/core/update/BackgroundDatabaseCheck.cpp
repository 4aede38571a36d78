/*
 * Hands the caller's blocks to a worker thread through a queue guarded by m_mutex. Feed appends a
 * block, Run pops each block and parses it with m_check, and Finish marks the end of input and
 * waits for m_done. A single condition variable carries every change, so each side calls
 * notify_all after changing shared state. When no thread could be started, Feed and Finish call
 * m_check directly on the caller's thread.
 */
#include "update/BackgroundDatabaseCheck.h"

#include "platform/CallbackGuard.h"

#include <system_error>

namespace vantorel {

BackgroundDatabaseCheck::BackgroundDatabaseCheck() {
    try {
        m_thread = std::thread([this] {
            // When CatchWorkerFailure reports a failure, Run's own result may never have been set,
            // so the failure is recorded here as a refusal and Finish is released.
            if (CatchWorkerFailure("the database check", [this] { Run(); })) {
                // The answer counts as no directory database, so it is not installed.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
                m_result = false;
                m_done = true;
                m_changed.notify_all();
            }
        });
    } catch (const std::system_error&) {
        // No thread: Feed and Finish parse on the caller's thread.
    }
}

BackgroundDatabaseCheck::~BackgroundDatabaseCheck() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting both flags wakes Run at its wait and makes it break without parsing the blocks
        // still queued or calling m_check.Finish.
        m_abandoned = true;
        m_ended = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool BackgroundDatabaseCheck::Feed(const char* data, std::size_t size) {
    if (!m_thread.joinable()) {
        return m_check.Feed(data, size);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only the bytes already queued are checked, so one block may push the queue past the limit.
    // With 1,048,575 of 1,048,576 bytes queued, a 64 KiB block is still accepted. A refusal wakes
    // the caller instead of leaving it to wait for room.
    m_changed.wait(lock, [this] { return m_failed || m_queuedBytes < kMaxQueuedBytes; });
    if (m_failed) {
        return false;
    }
    m_blocks.emplace_back(data, size);
    m_queuedBytes += size;
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool BackgroundDatabaseCheck::Finish() {
    if (!m_thread.joinable()) {
        return m_check.Finish();
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_done; });
    return m_result;
}

void BackgroundDatabaseCheck::Run() {
    bool good = true;
    for (;;) {
        std::string block;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_blocks.empty() || m_ended; });
            // Reaching here with an empty queue means m_ended is set, so every block fed has been
            // parsed.
            if (m_abandoned || m_blocks.empty()) {
                break;
            }
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_queuedBytes -= block.size();
        }
        m_changed.notify_all(); // room for the next block
        if (!m_check.Feed(block.data(), block.size())) {
            good = false;
            break;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_check.Finish runs only when every block was accepted and the result is still wanted.
    if (good && !m_abandoned) {
        good = m_check.Finish();
    }
    m_failed = !good;
    m_result = good;
    m_done = true;
    m_changed.notify_all();
}

} // namespace vantorel
