#pragma once

#include "directorydb/DirectoryModel.h"
#include "widgets/WorkerThread.h"

#include <functional>
#include <string>

namespace vantorel {

// Reads the directory database on a thread of its own, so that the window and
// its start page come up without waiting for it, and hands what was read to
// the main loop. The read itself touches nothing shared: the outcome is
// installed by whoever receives it, on the main thread.
class DatabaseLoadThread {
public:
    using Done = std::function<void(DirectoryModel::ReadOutcome)>;
    using Reader = std::function<DirectoryModel::ReadOutcome(const std::string& path)>;

    // reader reads the file on the thread; an exception it throws ends the
    // read as Failed, which the receiver reports, and nothing of it is kept.
    explicit DatabaseLoadThread(Reader reader = &DirectoryModel::ReadFile);
    // Waits for a read still running; its outcome is dropped.
    ~DatabaseLoadThread() = default;
    DatabaseLoadThread(const DatabaseLoadThread&) = delete;
    DatabaseLoadThread& operator=(const DatabaseLoadThread&) = delete;

    // Starts reading the file. When no thread can be made the read ends at
    // once as Failed.
    void Start(std::string path);
    // done receives the outcome on the main loop, once: at once when the read
    // has finished already, else when it does. Until this is called an
    // outcome waits here, so a main loop run by a message box while the
    // window is still being built cannot deliver it half way.
    void WhenRead(Done done);
    // Whether the outcome has been handed over.
    bool Delivered() const { return m_delivered; }

private:
    void OnRead(bool failed);
    void Deliver();

    Reader m_reader;
    DirectoryModel::ReadOutcome m_outcome; // written by the read, taken once its thread has been joined
    bool m_read = false;                   // the thread has joined; the outcome is here
    bool m_delivered = false;
    Done m_done;
    WorkerThread m_worker{"the directory database's load"}; // last: gone first, with the read
};

} // namespace vantorel
