#pragma once

#include <filesystem>
#include <string>

namespace vantorel {

// The lock that gives a data folder to one window at a time. It is an flock
// on the file "vantorel.lock" in the folder, held for as long as this object
// lives (the kernel lets go of it when the process ends, however it ends).
// flock works between processes on one machine and, through the file
// system's own locking, between machines sharing the folder over NFS.
class DataFolderLock {
public:
    enum class Result {
        Acquired,    // this object holds the lock
        HeldByOther, // another process holds it
        Failed,      // the lock file could not be opened or locked
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Tries once, without waiting. On Failed, error says why.
    Result TryAcquire(const std::filesystem::path& folder, std::string& error);
    bool Held() const { return m_fd >= 0; }
    void Release();

    static std::filesystem::path LockFilePath(const std::filesystem::path& folder);

private:
    int m_fd = -1;
};

} // namespace vantorel
