#pragma once

#include "update/DirectoryDatabaseCheck.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vantorel {

// A DirectoryDatabaseCheck that parses on a thread of its own, so that the
// parse of a large database overlaps its download instead of following it.
// The blocks fed wait in a queue of at most kMaxQueuedBytes; Feed blocks while
// the queue is full, so memory stays bounded whatever the document's size.
// When no thread can be started, the check runs inside Feed instead.
class BackgroundDatabaseCheck {
public:
    static constexpr std::size_t kMaxQueuedBytes = 1u << 20;

    BackgroundDatabaseCheck();
    // Drops what is still queued and waits for the thread.
    ~BackgroundDatabaseCheck();
    BackgroundDatabaseCheck(const BackgroundDatabaseCheck&) = delete;
    BackgroundDatabaseCheck& operator=(const BackgroundDatabaseCheck&) = delete;

    // Queues the next bytes. False once the parse has found that the document
    // cannot be a directory database (possibly some blocks later).
    bool Feed(const char* data, std::size_t size);

    // Waits until everything fed has been parsed: true when it was a
    // directory database.
    bool Finish();

private:
    void Run();

    DirectoryDatabaseCheck m_check; // the thread's alone while it runs
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_blocks;
    std::size_t m_queuedBytes = 0;
    bool m_ended = false;     // nothing more will be fed
    bool m_abandoned = false; // the result is no longer wanted
    bool m_failed = false;    // the parse has refused the document
    bool m_done = false;      // the thread has finished; m_result holds
    bool m_result = false;
    std::thread m_thread; // last: started once everything above exists
};

} // namespace vantorel
