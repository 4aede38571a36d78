#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantorel {

// Replaces every occurrence of `placeholder` in `text` by `replacement`. The
// search runs left to right, compares bytes exactly and goes on right after each
// inserted text, so occurrences never overlap and an inserted text is never
// searched again for the same placeholder. An empty placeholder changes nothing.
std::string ReplaceAllOccurrences(std::string_view text, std::string_view placeholder, std::string_view replacement);

// How many occurrences ReplaceAllOccurrences would replace.
std::size_t CountOccurrences(std::string_view text, std::string_view placeholder);

} // namespace vantorel
