/*
 * Writes a file's next contents into an exclusive temporary file in the same folder, flushes it
 * and renames it over the target, so the target holds either its old or its whole new contents. A
 * ReplacementFile is used as Create, any number of Writes, then Install; a failing step stores the
 * step, errno and path in m_failure and removes the temporary file. Every system call goes through
 * a FileReplaceOps table, and the free functions copy, write and export files through it.
 */
#include "platform/ReplacementFile.h"

#include "platform/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace fs = std::filesystem;

namespace {

// The errno of a call that failed; a call that failed without setting one
// still failed.
int LastError() {
    // Each caller sets errno to 0 before the call, so a failure that leaves it at 0 still reports
    // EIO, never success.
    return errno != 0 ? errno : EIO;
}

fs::path FolderOf(const fs::path& target) {
    // A bare name such as "out.txt" has no parent, so its temporary file goes in the current
    // folder.
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// Makes the rename itself durable. Best effort: the new file is complete and
// in place for everyone who looks, whatever happens here.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const FileReplaceOps& SystemFileReplaceOps() {
    // Built once on first use and kept to the end of the program, as every ReplacementFile holds a
    // reference to it.
    static const FileReplaceOps ops{
        [](char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); },
        [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    };
    return ops;
}

ReplacementFile::ReplacementFile(ReplacementMode mode, const FileReplaceOps& ops) : m_mode(mode), m_ops(ops) {}

ReplacementFile::~ReplacementFile() {
    Discard();
}

// Clears the descriptor and the temporary name as it goes, so a second call, like the destructor's
// after Fail, does nothing.
void ReplacementFile::Discard() {
    if (m_fd >= 0) {
        m_ops.close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

// Callers store m_failure.error before calling this, since the close and unlink in Discard may
// overwrite errno.
bool ReplacementFile::Fail(ReplaceFailure::Step step, const fs::path& path) {
    m_failure.step = step;
    m_failure.path = path;
    Discard();
    return false;
}

bool ReplacementFile::Create(const fs::path& target) {
    Discard();
    m_target = target;
    m_written = 0;
    m_flushed = 0;
    const fs::path folder = FolderOf(target);
    // For "data/sv.dat" the template is "data/.sv.dat.XXXXXX", which IsReplacementLeftoverName
    // recognises once mkostemp has filled in the six characters.
    const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkostemp rewrites the template in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    errno = 0;
    m_fd = m_ops.createTemporary(name.data());
    if (m_fd < 0) {
        m_failure.error = errno;
        return Fail(ReplaceFailure::Step::Create, folder);
    }
    m_temporary = name.data();
    return true;
}

bool ReplacementFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        errno = 0;
        const ssize_t written = m_ops.write(m_fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing would be asked again for ever.
            m_failure.error = written < 0 ? LastError() : EIO;
            return Fail(ReplaceFailure::Step::Write, m_temporary);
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

bool ReplacementFile::Install() {
    // Only a regular target's mode is kept, including its 07777 special bits; stat follows a link
    // to it, and a missing target gets newFile.
    mode_t mode = m_mode.newFile;
    struct stat old {};
    if (m_mode.keepExisting && ::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    }
    errno = 0;
    if (m_ops.chmod(m_fd, mode) != 0 && m_mode.required) {
        m_failure.error = LastError();
        return Fail(ReplaceFailure::Step::Finish, m_temporary);
    }
    errno = 0;
    // The data reaches the disk before the rename, so a crash cannot leave the target's name on a
    // partial file.
    if (m_ops.sync(m_fd) != 0) {
        m_failure.error = LastError();
        return Fail(ReplaceFailure::Step::Finish, m_temporary);
    }
    const int fd = m_fd;
    m_fd = -1; // gone after close, whatever close answers
    errno = 0;
    if (m_ops.close(fd) != 0) {
        m_failure.error = LastError();
        return Fail(ReplaceFailure::Step::Finish, m_temporary);
    }
    errno = 0;
    // The temporary file sits in the target's own folder, so this rename stays within one file
    // system and swaps the name in one step.
    if (m_ops.rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_failure.error = LastError();
        return Fail(ReplaceFailure::Step::Rename, m_target);
    }
    // Cleared at once, so a later Discard will not unlink what is now the target.
    m_temporary.clear();
    SyncFolder(FolderOf(m_target));
    m_failure = {};
    return true;
}

bool CopyFileReplacing(const fs::path& source, const fs::path& target, ReplacementMode mode) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    ReplacementFile copy(mode);
    bool ok = copy.Create(target);
    std::vector<char> buffer(64 * 1024);
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 is the end of the source; a read error leaves ok false and the copy is
        // discarded without being renamed.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = copy.Write(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(in);
    // Install runs only after every read and write succeeded; otherwise the destructor removes the
    // temporary file.
    return ok && copy.Install();
}

bool ReadFileBytes(const fs::path& path, std::string& bytes, int& error) {
    bytes.clear();
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got < 0) {
                error = LastError();
            }
            break;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    // An empty file reads as success, with bytes left empty.
    return error == 0;
}

mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "Umask:\t0022"; strtoul starts after the six-character label, skips
        // the tab and reads the digits as octal.
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
        }
    }
    // A kernel too old to say: the mask is read by setting it and back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

ReplacementMode ExportFileMode() {
    // With umask 022, 0666 & ~022 gives 0644; keepExisting and required are both set.
    return ReplacementMode{static_cast<mode_t>(0666 & ~CurrentUmask()), true, true};
}

std::string ReplaceFailureText(const fs::path& file, const ReplaceFailure& failure) {
    return "Could not write " + file.string() + ": " +
           (failure.error != 0 ? std::strerror(failure.error) : "the file could not be created") + ".";
}

bool WriteFileReplacing(const fs::path& file, std::string_view text, ReplacementMode mode, std::string& error) {
    ReplacementFile replacement(mode);
    if (replacement.Create(file) && replacement.Write(text.data(), text.size()) && replacement.Install()) {
        return true;
    }
    error = ReplaceFailureText(file, replacement.Failure());
    return false;
}

bool WriteExportFile(const fs::path& file, std::string_view text, const fs::path& dataFolder, std::string& error,
                     ReplacementMode mode) {
    // An empty dataFolder skips the check, leaving error empty so the write goes ahead.
    error = dataFolder.empty() ? std::string() : RefuseExportTarget(file, dataFolder);
    return error.empty() && WriteFileReplacing(file, text, mode, error);
}

} // namespace vantorel
