/*
 * Builds, reads and re-marks directory list entries by one rule: the name is everything before the
 * first mark separator. Replacing a mark therefore cuts the entry there and appends the new mark,
 * and a lookup compares only that cut name.
 */
#include "automation/DirectoryListEntry.h"

namespace vantorel {

std::string DirectoryNameOfEntry(const std::string& entry) {
    return entry.substr(0, entry.find(kMarkSeparator));
}

std::string BuildDirectoryListEntry(const std::string& name, bool haveProfile, bool sent) {
    std::string entry = name;
    if (haveProfile) {
        entry += sent ? kSentMark : kNotSentMark;
    }
    return entry;
}

std::optional<std::size_t> FindDirectoryEntry(const std::vector<std::string>& entries, const std::string& directory) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (DirectoryNameOfEntry(entries[i]) == directory) {
            return i;
        }
    }
    return std::nullopt;
}

std::string SentEntryText(const std::string& entry) {
    return DirectoryNameOfEntry(entry) + std::string(kSentMark);
}

std::string NotSentEntryText(const std::string& entry) {
    return DirectoryNameOfEntry(entry) + std::string(kNotSentMark);
}

bool EntryShowsSent(std::string_view entry) {
    // The size check keeps the substr offset from going below zero; "x [not sent]" does not end in
    // " [sent]", since the seven bytes before its end are "t sent]".
    return entry.size() >= kSentMark.size() && entry.substr(entry.size() - kSentMark.size()) == kSentMark;
}

} // namespace vantorel
