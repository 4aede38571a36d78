/*
 * Checks ParseLeadingInteger against a table of inputs, expecting atoi-style reading of optional
 * leading white space, one sign and digits, with values beyond the long long range clamped to its
 * limits.
 */
#include "util/LeadingInteger.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace vantorel {
namespace {

TEST(ParseLeadingInteger, ReadsAsAtoiDoesAndSaturates) {
    struct Case {
        std::string text;
        long long expected;
    };
    // The brace-built string keeps its embedded null, so reading should stop there and give 3.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  \t\n\v\f\r42", 42},
        {"+7", 7},
        {"-7", -7},
        {"- 7", 0},
        {"+-7", 0},
        {"12abc", 12},
        {"1 2", 1},
        {"007", 7},
        {std::string{'3', '\0', '4'}, 3},
        {"9223372036854775807", LLONG_MAX},
        {"9223372036854775808", LLONG_MAX},
        {"-9223372036854775807", -LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"99999999999999999999999", LLONG_MAX},
        {"-99999999999999999999999", LLONG_MIN},
        {"\u00A05", 0}, // a no-break space is no white space to atoi
    };
    for (const Case& c : cases) {
        // Quoting the text makes blank and white-space inputs visible in a failure message.
        EXPECT_EQ(ParseLeadingInteger(c.text), c.expected) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace vantorel
