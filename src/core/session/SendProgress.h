#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// How far the current profile has got through the directory list.
struct DirectoryCounts {
    std::size_t sent = 0;
    std::size_t total = 0;
    std::size_t skipped = 0; // on the profile's skip list and not sent

    bool operator==(const DirectoryCounts& other) const {
        return sent == other.sent && total == other.total && skipped == other.skipped;
    }
};

// Counts the list's entries, and those showing the sent mark. The entries are
// what the user sees, so the count always agrees with the list: a directory
// listed twice counts twice, and a mark kept for a directory the database no
// longer lists does not count.
DirectoryCounts CountSentEntries(const std::vector<std::string>& entries);

// The first entry after `selected` (-1: none is selected) that does not show
// the sent mark and is not skipped (skipped, when given, holds a flag for each
// entry), going round to the start after the last one; `selected` itself
// comes last. None when every entry is sent or skipped, or there are none.
// With order (the entries' positions, each once, in the order to take them:
// by acceptance rate, say), "after" means after `selected` in that order, and
// the order goes round instead of the list; entries it leaves out are never
// taken.
std::optional<std::size_t> NextUnsentEntry(const std::vector<std::string>& entries, int selected,
                                           const std::vector<bool>* skipped = nullptr,
                                           const std::vector<std::size_t>* order = nullptr);

// The status line under the window's controls: "<profile>: 12 of 340
// directories sent" while a profile is current, followed by ", 5 skipped"
// when some are skipped; else what to do first.
std::string ProgressText(bool haveProfile, const std::string& profileName, const DirectoryCounts& counts);

} // namespace vantorel
