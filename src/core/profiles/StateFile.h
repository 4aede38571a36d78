#pragma once

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "profiles/CProfile.h"

namespace vantorel {

// Reads the state file: line 1 (the last profile's name) into lastProfileName,
// the rest into the list. Returns false, changing nothing, when the file does
// not exist, cannot be opened or cannot be read.
bool ReadStateFile(const std::filesystem::path& path, std::string& lastProfileName, CProfileList& profiles);
// The same, telling a first run from a file that is there but unreadable: on
// false, errorText is empty when the file does not exist, and otherwise holds
// a message for the user. Writing the state file over an unreadable one would
// lose the profiles it holds, so a caller may want to say so first.
bool ReadStateFile(const std::filesystem::path& path, std::string& lastProfileName, CProfileList& profiles,
                   std::string& errorText);

// Writes the state file whole: line 1 is firstLine (the current profile's name,
// or empty), then the list. The bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the old
// one, so the old file stays intact until the new one is complete. The new
// file keeps the old one's mode; a first file gets 0600, as profiles hold
// e-mail addresses. Lines end with LF. Returns false with a message for the
// user in errorText ("Could not save your profiles to <path>: <reason>") when
// the file could not be written; the old file is then unchanged and no
// temporary file is left behind.
bool WriteStateFile(const std::filesystem::path& path, const std::string& firstLine, const CProfileList& profiles,
                    std::string& errorText);

// The same two on streams: the whole state file's bytes, line 1 included.
// ReadStateStream changes nothing and returns false when the stream has failed
// or reports a read error; WriteStateStream returns false when the stream fails.
bool ReadStateStream(std::istream& in, std::string& lastProfileName, CProfileList& profiles);
// The same on the whole state file's bytes, held in memory, which cannot fail.
void ReadStateBytes(std::string_view bytes, std::string& lastProfileName, CProfileList& profiles);
bool WriteStateStream(std::ostream& out, const std::string& firstLine, const CProfileList& profiles);

} // namespace vantorel
