#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The marks a directory list entry carries while a profile is current.
inline constexpr std::string_view kSentMark = " [sent]";
inline constexpr std::string_view kNotSentMark = " [not sent]";

// What separates a directory name from its mark in an entry.
inline constexpr std::string_view kMarkSeparator = " [";

// The directory name an entry stands for: its text up to, not including, the
// first " [" (the whole text when it holds none). A name that itself contains
// " [" is cut there too.
std::string DirectoryNameOfEntry(const std::string& entry);

// An entry's text: the name, followed by " [sent]" or " [not sent]" while a
// profile is current, by nothing while none is.
std::string BuildDirectoryListEntry(const std::string& name, bool haveProfile, bool sent);

// The position of the first entry, in list order, whose directory name equals
// `directory` byte for byte; none when there is no such entry. "Foo" does not
// match the entry "Foo Bar [sent]".
std::optional<std::size_t> FindDirectoryEntry(const std::vector<std::string>& entries, const std::string& directory);

// The text that replaces an entry after a successful submission: the entry cut
// before its first " [", followed by " [sent]".
std::string SentEntryText(const std::string& entry);

// The text that replaces an entry whose mark was taken away by hand: the
// entry cut before its first " [", followed by " [not sent]".
std::string NotSentEntryText(const std::string& entry);

// Whether an entry shows the sent mark: while a profile is current, every
// entry ends in exactly one of the two marks.
bool EntryShowsSent(std::string_view entry);

} // namespace vantorel
