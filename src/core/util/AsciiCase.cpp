/*
 * Lowers A to Z by arithmetic rather than std::tolower, so no locale applies and every other byte
 * passes through.
 */
#include "util/AsciiCase.h"

#include <algorithm>

namespace vantorel {

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

} // namespace vantorel
