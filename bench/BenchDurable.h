#pragma once

// The yardsticks' way of putting a file in place as durably as the program
// does (a temporary file beside the target, flushed to disk, renamed over the
// target, the folder flushed so the rename holds), with plain system calls
// and none of the program's code.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Flushes a file (or a folder) to disk.
inline void FlushToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path.string());
    }
    const int result = ::fsync(fd);
    ::close(fd);
    if (result != 0) {
        throw std::runtime_error("fsync failed on " + path.string());
    }
}

// Puts a finished temporary file in place: flushed, renamed over the target,
// and the folder flushed.
inline void InstallDurably(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    FlushToDisk(temporary);
    std::filesystem::rename(temporary, target);
    FlushToDisk(target.parent_path());
}

// Writes bytes to a new temporary file beside the target with write(2), in
// pieces of `piece` bytes, then installs it as above.
inline void WriteDurably(const std::filesystem::path& target, std::string_view bytes, std::size_t piece) {
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary file beside " + target.string());
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(piece, bytes.size()));
        if (written <= 0) {
            ::close(fd);
            ::unlink(name.c_str());
            throw std::runtime_error("cannot write " + name);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed) {
        ::unlink(name.c_str());
        throw std::runtime_error("fsync failed on " + name);
    }
    std::filesystem::rename(name, target);
    FlushToDisk(target.parent_path());
}
