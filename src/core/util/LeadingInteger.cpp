/*
 * Two decimal readers: ParseLeadingInteger is lenient like atoi and saturates on overflow, while
 * ParseDecimalDigits accepts only a text made wholly of digits and fails on anything else.
 */
#include "util/LeadingInteger.h"

#include <climits>
#include <limits>

namespace vantorel {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

long long ParseLeadingInteger(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsCSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // The check comes before the multiply, so value never overflows. With value
        // 922337203685477580 and digit 8 the bound is 922337203685477579, so
        // "-9223372036854775808" saturates to LLONG_MIN.
        if (value > (LLONG_MAX - digit) / 10) {
            return negative ? LLONG_MIN : LLONG_MAX;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<std::uint64_t> ParseDecimalDigits(std::string_view text) {
    // No uint64 value has more than twenty digits, so longer text is refused without scanning. The
    // per-digit check still rejects 18446744073709551616.
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace vantorel
