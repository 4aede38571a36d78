/*
 * Checks ReplaceAllOccurrences and CountOccurrences against one table of cases, then against text
 * holding NUL bytes, where both must match bytes exactly.
 */
#include "util/ReplaceAll.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel {
namespace {

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapAndCountsWhatItReplaces) {
    struct Case {
        std::string text, from, to, expected;
        std::size_t count;
    };
    // Matching resumes after each match, so "aaa" with "aa" matches once and keeps the trailing
    // "a". An empty pattern matches nothing and leaves the text as it is.
    const Case cases[] = {
        {"", "a", "b", "", 0},
        {"xyz", "", "b", "xyz", 0},
        {"xyz", "q", "b", "xyz", 0},
        {"a-a-a", "a", "", "--", 3},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"aaaa", "aa", "b", "bb", 2},
        {"aaa", "aa", "b", "ba", 1},
        {"#x##x#", "#x#", "#x#", "#x##x#", 2},
        {"@HOME_URL@ and @HOME_URL@", "@HOME_URL@", "http://h/", "http://h/ and http://h/", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.from);
        EXPECT_EQ(ReplaceAllOccurrences(c.text, c.from, c.to), c.expected);
        EXPECT_EQ(CountOccurrences(c.text, c.from), c.count);
    }
    // The length constructor keeps both NULs, where a plain literal would stop at the first one.
    const std::string bytes("A\0B\0", 4);
    EXPECT_EQ(ReplaceAllOccurrences(bytes, std::string(1, '\0'), "_"), "A_B_") << "bytes are compared exactly";
    EXPECT_EQ(CountOccurrences(bytes, std::string(1, '\0')), 2u);
}

} // namespace
} // namespace vantorel
