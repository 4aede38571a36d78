#include "platform/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantorel {

DataFolderLock::~DataFolderLock() {
    Release();
}

std::filesystem::path DataFolderLock::LockFilePath(const std::filesystem::path& folder) {
    return folder / "vantorel.lock";
}

DataFolderLock::Result DataFolderLock::TryAcquire(const std::filesystem::path& folder, std::string& error) {
    Release();
    const std::filesystem::path path = LockFilePath(folder);
    // The file only carries the lock: it is never written, and it stays
    // behind when the program ends, so that no process can remove the file
    // another one has just locked.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int status = 0;
    do {
        status = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        const int cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK) {
            return Result::HeldByOther;
        }
        error = "cannot lock " + path.string() + ": " + std::strerror(cause);
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void DataFolderLock::Release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace vantorel
