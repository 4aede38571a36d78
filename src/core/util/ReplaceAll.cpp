/*
 * Byte-exact placeholder counting and substitution. Both scan left to right and resume past each
 * whole match, so the count always equals the number of replacements made.
 */
#include "util/ReplaceAll.h"

namespace vantorel {

std::size_t CountOccurrences(std::string_view text, std::string_view placeholder) {
    if (placeholder.empty()) {
        return 0;
    }
    std::size_t count = 0;
    // Resuming after the whole match keeps matches from overlapping, so "aaa" with placeholder
    // "aa" counts 1.
    for (auto at = text.find(placeholder); at != std::string_view::npos;
         at = text.find(placeholder, at + placeholder.size())) {
        ++count;
    }
    return count;
}

std::string ReplaceAllOccurrences(std::string_view text, std::string_view placeholder, std::string_view replacement) {
    if (placeholder.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (auto found = text.find(placeholder); found != std::string_view::npos; found = text.find(placeholder, from)) {
        result.append(text, from, found - from);
        result.append(replacement);
        // The next search starts here in the original text, so inserted replacement text is never
        // scanned again.
        from = found + placeholder.size();
    }
    result.append(text.substr(from));
    return result;
}

} // namespace vantorel
