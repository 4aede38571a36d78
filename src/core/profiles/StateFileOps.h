#pragma once

// The file system calls the state file writer makes, gathered so that a test
// can make any one of them fail (a full disk, an interrupted write, a rename
// that is refused) and check that the old file survives. The program itself
// always uses SystemStateFileOps().

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

#include "profiles/CProfile.h"

namespace vantorel {

struct StateFileOps {
    // mkstemp: creates the file named by the template (ending in XXXXXX, which
    // it replaces) exclusively, mode 0600; returns the descriptor or -1.
    std::function<int(char* pathTemplate)> createTemporary;
    // write(2): may write less than asked; -1 with errno on failure.
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    // fsync(2): 0, or -1 with errno.
    std::function<int(int fd)> sync;
    // close(2): 0, or -1 with errno.
    std::function<int(int fd)> close;
    // rename(2): 0, or -1 with errno.
    std::function<int(const char* from, const char* to)> rename;
};

// The real calls.
const StateFileOps& SystemStateFileOps();

// WriteStateFile through the given calls.
bool WriteStateFileWith(const StateFileOps& ops, const std::filesystem::path& path, const std::string& firstLine,
                        const CProfileList& profiles, std::string& errorText);

} // namespace vantorel
