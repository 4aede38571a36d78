#pragma once

// The state file writer's file system calls, so that a test can make any one
// of them fail (see FileReplaceOps). The program itself always uses
// SystemStateFileOps().

#include <filesystem>
#include <string>

#include "platform/ReplacementFile.h"
#include "profiles/CProfile.h"

namespace vantorel {

using StateFileOps = FileReplaceOps;

// The real calls.
const StateFileOps& SystemStateFileOps();

// WriteStateFile through the given calls.
bool WriteStateFileWith(const StateFileOps& ops, const std::filesystem::path& path, const std::string& firstLine,
                        const CProfileList& profiles, std::string& errorText);

} // namespace vantorel
