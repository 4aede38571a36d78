#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace vantorel {

// Whether a name is that of a temporary file a ReplacementFile of target (a
// file name, "dirdata.xml") writes beside it: "." + target + "." and the six
// letters or digits mkstemp chose.
bool IsReplacementLeftoverName(std::string_view name, std::string_view target);

// Removes the files of folder that a crash left behind: each regular file
// (never a link or a folder) whose name isLeftover accepts and that was last
// written before olderThan (the start of this run, so that nothing a running
// program is writing is touched). Returns how many were removed; a folder
// that cannot be read removes nothing.
std::size_t RemoveLeftoverFiles(const std::filesystem::path& folder,
                                const std::function<bool(std::string_view name)>& isLeftover,
                                std::filesystem::file_time_type olderThan);

} // namespace vantorel
