#pragma once

// The property the state file must have for any input whatever: reading it
// never fails on a good stream, never makes more entries than the data has
// lines, and what is saved from it reads back to the same list and saves to
// the same bytes. Shared by the fuzz target and the regression test.

#include <algorithm>
#include <sstream>
#include <string>

#include "profiles/StateFile.h"

namespace vantorel::fuzz {

// Empty when the input behaves, otherwise what went wrong.
inline std::string CheckStateFileRoundTrip(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string name;
    CProfileList list;
    if (!ReadStateStream(in, name, list)) {
        return "reading from a string failed";
    }
    std::size_t entries = list.Profiles().size();
    for (const CProfile& profile : list.Profiles()) {
        entries += profile.m_sentDirectories.size();
    }
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    if (entries > lines) {
        return "more profiles and names than lines: " + std::to_string(entries) + " > " + std::to_string(lines);
    }

    std::ostringstream out;
    if (!WriteStateStream(out, name, list)) {
        return "writing to a string failed";
    }
    const std::string saved = out.str();
    std::istringstream again(saved);
    std::string nameAgain;
    CProfileList listAgain;
    if (!ReadStateStream(again, nameAgain, listAgain)) {
        return "reading the saved bytes failed";
    }
    if (nameAgain != name) {
        return "line 1 changed";
    }
    if (listAgain.Profiles() != list.Profiles()) {
        return "the list changed";
    }
    std::ostringstream outAgain;
    WriteStateStream(outAgain, nameAgain, listAgain);
    if (outAgain.str() != saved) {
        return "saving again gave other bytes";
    }
    return {};
}

} // namespace vantorel::fuzz
