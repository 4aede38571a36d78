#include "session/SendProgress.h"

#include "automation/DirectoryListEntry.h"

namespace vantorel {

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
                                           const std::vector<bool>* skipped) {
    const std::size_t count = entries.size();
    // A selection outside the list counts as none.
    const std::size_t start =
        selected >= 0 && static_cast<std::size_t>(selected) < count ? static_cast<std::size_t>(selected) + 1 : 0;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = (start + step) % count;
        const bool skip = skipped != nullptr && index < skipped->size() && (*skipped)[index];
        if (!skip && !EntryShowsSent(entries[index])) {
            return index;
        }
    }
    return std::nullopt;
}

std::string ProgressText(bool haveProfile, const std::string& profileName, const DirectoryCounts& counts) {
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
