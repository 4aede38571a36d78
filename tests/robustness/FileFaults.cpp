/*
 * Wrapped versions of the file calls that fail on demand. InjectFileFault arms one step and
 * forgets the tracked descriptor and counters. __wrap_mkostemp then records the descriptor and
 * path of each temporary file it creates. The other wrappers fail only when the armed step matches
 * and the call is on that descriptor, or, for rename, comes from that path. A failure sets errno
 * to the armed error and adds one to FaultsStruck. One mutex guards all the shared state. A fault
 * must be armed before the temporary file is created, because arming forgets the descriptor.
 */
#include "FileFaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {
// The unwrapped calls, which the linker supplies under --wrap.
int __real_mkostemp(char* pathTemplate, int flags);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fchmod(int fd, mode_t mode);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);
}

namespace vantorel::test {
namespace {

// The update writes from the thread that runs it; the lock keeps the record
// whole if another thread happens to write at the same time.
std::mutex g_mutex;
FileFault g_fault;
int g_temporaryFd = -1;
std::string g_temporaryPath;
int g_writes = 0;
int g_struck = 0;

// The fd < 0 test stops a call on descriptor -1 from matching while no temporary file is tracked.
bool Strikes(FileStep step, int fd) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fault.step != step || fd != g_temporaryFd || fd < 0) {
        return false;
    }
    ++g_struck;
    return true;
}

} // namespace

void InjectFileFault(FileFault fault) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_fault = fault;
    g_temporaryFd = -1;
    g_writes = 0;
    g_struck = 0;
}

std::string LastTemporaryFile() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_temporaryPath;
}

int FaultsStruck() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_struck;
}

} // namespace vantorel::test

using vantorel::test::FileStep;
using vantorel::test::g_fault;
using vantorel::test::g_mutex;
using vantorel::test::g_temporaryFd;
using vantorel::test::g_temporaryPath;
using vantorel::test::Strikes;

extern "C" {

int __wrap_mkostemp(char* pathTemplate, int flags) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Creation fails before any file exists, so no descriptor or path is recorded and the
        // later steps pass through.
        if (g_fault.step == FileStep::Create) {
            ++vantorel::test::g_struck;
            errno = g_fault.error;
            return -1;
        }
    }
    const int fd = __real_mkostemp(pathTemplate, flags);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_temporaryFd = fd;
    // A failed creation clears the path, so an armed Rename fault cannot match it.
    g_temporaryPath = fd >= 0 ? pathTemplate : "";
    return fd;
}

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    if (Strikes(FileStep::Write, fd)) {
        errno = g_fault.error;
        return -1;
    }
    if (Strikes(FileStep::WriteMidway, fd)) {
        // The first write gets half through, as on a disk that fills up; the
        // next one fails.
        std::lock_guard<std::mutex> lock(g_mutex);
        // The counter is reset by InjectFileFault. A write of 10 bytes writes 5 and returns 5, and
        // every later write fails. A 1-byte write fails at once.
        if (vantorel::test::g_writes++ == 0 && size > 1) {
            return __real_write(fd, data, size / 2);
        }
        errno = g_fault.error;
        return -1;
    }
    return __real_write(fd, data, size);
}

int __wrap_fchmod(int fd, mode_t mode) {
    if (Strikes(FileStep::Chmod, fd)) {
        errno = g_fault.error;
        return -1;
    }
    return __real_fchmod(fd, mode);
}

int __wrap_fsync(int fd) {
    if (Strikes(FileStep::Sync, fd)) {
        errno = g_fault.error;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_close(int fd) {
    // The descriptor is gone either way, as after a close that reports a
    // delayed write error.
    const bool strikes = Strikes(FileStep::Close, fd);
    // The real close runs first, so the descriptor is released even when failure is reported.
    const int result = __real_close(fd);
    if (strikes) {
        errno = g_fault.error;
        return -1;
    }
    return result;
}

int __wrap_rename(const char* from, const char* to) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // rename takes no descriptor, so the match is on the source path instead.
        if (g_fault.step == FileStep::Rename && !g_temporaryPath.empty() && g_temporaryPath == from) {
            ++vantorel::test::g_struck;
            errno = g_fault.error;
            return -1;
        }
    }
    return __real_rename(from, to);
}

} // extern "C"
