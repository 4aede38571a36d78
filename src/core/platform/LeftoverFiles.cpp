/*
 * Finds and removes the temporary files an interrupted replacement leaves in a folder:
 * IsReplacementLeftoverName matches the pattern written beside one target, and RemoveLeftoverFiles
 * deletes old regular files that a caller's predicate, such as that one, accepts.
 */
#include "platform/LeftoverFiles.h"

#include <string>

namespace vantorel {

namespace {

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool IsReplacementLeftoverName(std::string_view name, std::string_view target) {
    constexpr std::size_t kRandomPart = 6;
    // For "dirdata.xml" (11 characters) a match is 19 long: a dot, the name, a dot at index 12,
    // then six letters or digits; an empty target matches nothing.
    if (target.empty() || name.size() != target.size() + 2 + kRandomPart || name[0] != '.' ||
        name.substr(1, target.size()) != target || name[target.size() + 1] != '.') {
        return false;
    }
    for (const char c : name.substr(target.size() + 2)) {
        if (!IsLetterOrDigit(c)) {
            return false;
        }
    }
    return true;
}

std::size_t RemoveLeftoverFiles(const std::filesystem::path& folder,
                                const std::function<bool(std::string_view name)>& isLeftover,
                                std::filesystem::file_time_type olderThan) {
    std::size_t removed = 0;
    std::error_code error;
    // A folder that cannot be opened, or that fails while being read, stops the walk and keeps the
    // count removed so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code fault;
        if (!isLeftover(it->path().filename().string()) || it->is_symlink(fault) || !it->is_regular_file(fault)) {
            continue;
        }
        const std::filesystem::file_time_type written = it->last_write_time(fault);
        if (!fault && written < olderThan && std::filesystem::remove(it->path(), fault)) {
            ++removed;
        }
    }
    return removed;
}

} // namespace vantorel
