/*
 * Counts, picks and reports entries of the directory list by their text alone: EntryShowsSent
 * reads the sent mark from each entry, so the counts, the next entry to open and the status line
 * all agree with what the list shows.
 */
#include "session/SendProgress.h"

#include "automation/DirectoryListEntry.h"

namespace vantorel {

// skipped stays zero here; it depends on the profile's skip flags, which the entries do not hold.
DirectoryCounts CountSentEntries(const std::vector<std::string>& entries) {
    DirectoryCounts counts;
    counts.total = entries.size();
    for (const std::string& entry : entries) {
        if (EntryShowsSent(entry)) {
            ++counts.sent;
        }
    }
    return counts;
}

std::optional<std::size_t> NextUnsentEntry(const std::vector<std::string>& entries, int selected,
                                           const std::vector<bool>* skipped, const std::vector<std::size_t>* order) {
    // With an order, the walk goes over its steps, which may be fewer than the entries.
    const std::size_t count = order != nullptr ? order->size() : entries.size();
    // The entry at a step of the order (the list's own without one).
    auto entryAt = [&](std::size_t step) { return order != nullptr ? (*order)[step] : step; };
    // A selection outside the list (or the order) counts as none.
    std::size_t start = 0;
    // A selected value of -1 never enters the loop, and a selection missing from the order leaves
    // start at 0.
    for (std::size_t step = 0; selected >= 0 && step < count; ++step) {
        if (entryAt(step) == static_cast<std::size_t>(selected)) {
            start = step + 1;
            break;
        }
    }
    // With five entries, no order and selected 3: start is 4, and the walk visits 4, 0, 1, 2, then
    // 3 last.
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = entryAt((start + step) % count);
        // A position in the order beyond the entries is passed over.
        if (index >= entries.size()) {
            continue;
        }
        // Entries past the end of skipped count as not skipped.
        const bool skip = skipped != nullptr && index < skipped->size() && (*skipped)[index];
        if (!skip && !EntryShowsSent(entries[index])) {
            return index;
        }
    }
    return std::nullopt;
}

std::string ProgressText(bool haveProfile, const std::string& profileName, const DirectoryCounts& counts) {
    // A total of 1 reads "directory", so the line says, for example, "Name: 0 of 1 directory
    // sent".
    const std::string directories = counts.total == 1 ? " directory" : " directories";
    if (!haveProfile) {
        return "No profile: " + std::to_string(counts.total) + directories +
               " listed. Create a profile in Settings, Manage Profiles.";
    }
    std::string text = profileName + ": " + std::to_string(counts.sent) + " of " + std::to_string(counts.total) +
                       directories + " sent";
    if (counts.skipped > 0) {
        text += ", " + std::to_string(counts.skipped) + " skipped";
    }
    return text;
}

} // namespace vantorel
