#pragma once

// Small helpers shared by the state file tests: whole state files as strings.

#include <sstream>
#include <string>

#include "profiles/StateFile.h"

namespace vantorel::test {

struct ReadResult {
    bool ok = false;
    std::string lastProfileName;
    CProfileList profiles;
};

inline ReadResult ReadState(const std::string& bytes) {
    std::istringstream in(bytes);
    ReadResult result;
    result.ok = ReadStateStream(in, result.lastProfileName, result.profiles);
    return result;
}

inline std::string WriteState(const std::string& firstLine, const CProfileList& profiles) {
    std::ostringstream out;
    WriteStateStream(out, firstLine, profiles);
    return out.str();
}

// The file of one profile named Site, current, with nine empty members and
// the directories Beta and Alpha marked.
inline const char* const kSiteExample = "Site\n1\nSite\n\n\n\n\n\n\n\n\n\n2\nAlpha\nBeta\n";

} // namespace vantorel::test
