#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorel {

// Reads a number the way the C library's atoi does: leading white space (' ',
// '\t', '\n', '\v', '\f', '\r'), an optional sign, then decimal digits up to
// the first other character; no digits give 0. A number out of range
// saturates at LLONG_MIN or LLONG_MAX instead of overflowing.
long long ParseLeadingInteger(std::string_view text);

// Reads decimal digits and nothing else, at most 20 of them. None for
// anything else: an empty text, a sign, white space, or a number beyond 2^64.
std::optional<std::uint64_t> ParseDecimalDigits(std::string_view text);

} // namespace vantorel
