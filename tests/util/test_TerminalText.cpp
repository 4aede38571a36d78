#include "util/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel {
namespace {

TEST(TerminalText, ControlsAndBidiControlsAreShownAsEscapesAndTheRestStays) {
    using namespace std::string_literals;
    struct Case {
        std::string text, expected, lines; // lines: with keepLineFeeds
    };
    const Case cases[] = {
        {"", "", ""},
        {"plain text, 100% \\ ok", "plain text, 100% \\ ok", "plain text, 100% \\ ok"},
        {"Café ✓ 日本 😀", "Café ✓ 日本 😀", "Café ✓ 日本 😀"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"over\rwrite", "over\\x0dwrite", "over\\x0dwrite"},
        {"two\nlines\tand\x7f", "two\\x0alines\\x09and\\x7f", "two\nlines\\x09and\\x7f"},
        {"nul\0byte"s, "nul\\x00byte", "nul\\x00byte"},
        {"gnp\u202Eexe.txt", "gnp\\u202eexe.txt", "gnp\\u202eexe.txt"},
        {"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
         "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069",
         "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
        {"csi\xC2\x9B" "2J next\xC2\x85", "csi\\u009b2J next\\u0085", "csi\\u009b2J next\\u0085"},
        // Not UTF-8: a lone Latin-1 byte, a cut sequence, an overlong ESC, a surrogate.
        {"caf\xE9!", "caf\\xe9!", "caf\\xe9!"},
        {"cut\xE2\x82", "cut\\xe2\\x82", "cut\\xe2\\x82"},
        {"\xC0\x9B" "x", "\\xc0\\x9bx", "\\xc0\\x9bx"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
        // Near the bidi controls, and not one of them.
        {"\u2029\u2065\u202F", "\u2029\u2065\u202F", "\u2029\u2065\u202F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TerminalText(c.text), c.expected);
        EXPECT_EQ(TerminalText(c.text, true), c.lines);
        // What it made passes through it again unchanged.
        EXPECT_EQ(TerminalText(c.expected), c.expected);
    }
}

} // namespace
} // namespace vantorel
