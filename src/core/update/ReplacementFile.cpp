#include "update/ReplacementFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace {

std::string Describe(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// A new file gets the permissions of the one it replaces, so an update does
// not narrow or widen who may read the database. Without an old file it gets
// the usual rw-r--r--.
mode_t TargetMode(const std::filesystem::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        return status.st_mode & 07777;
    }
    return 0644;
}

// Makes the rename itself durable. Failure here is not the update's failure:
// the new file is in place for everyone who looks.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ReplacementFile::~ReplacementFile() {
    Discard();
}

void ReplacementFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool ReplacementFile::Create(const std::filesystem::path& target, std::string& error) {
    Discard();
    m_target = target;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        error = Describe("cannot create a temporary file in", folder);
        return false;
    }
    m_temporary = name.data();
    return true;
}

bool ReplacementFile::Write(const char* data, std::size_t size, std::string& error) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = Describe("cannot write", m_temporary);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        m_written += static_cast<std::size_t>(written);
    }
    // Starts the disk writes of what has piled up, without waiting for them,
    // so the flush before the rename has little left to do.
    if (m_written - m_flushed >= kFlushStep) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_flushed), static_cast<off_t>(m_written - m_flushed),
                          SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
    return true;
}

bool ReplacementFile::Install(std::string& error) {
    if (::fchmod(m_fd, TargetMode(m_target)) != 0 || ::fsync(m_fd) != 0) {
        error = Describe("cannot finish", m_temporary);
        Discard();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        error = Describe("cannot finish", m_temporary);
        Discard();
        return false;
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        error = Describe("cannot replace", m_target);
        Discard();
        return false;
    }
    m_temporary.clear();
    SyncFolder(m_target.has_parent_path() ? m_target.parent_path() : ".");
    return true;
}

} // namespace vantorel
