/*
 * Checks that StorableText, MakeStorable with Unstorable::Drop, RefuseStorableText and IsValidUtf8
 * agree on one table of inputs. Each case gives its replaced form, its dropped form and a part of
 * the refusal reason. Every replaced form must itself be refused by nothing, and only the cases
 * whose reason names UTF-8 may fail IsValidUtf8.
 */
#include "util/StoredText.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// What may not be stored is replaced (or dropped), one U+FFFD for each byte
// that is not UTF-8 and for each refused character; everything else stays.
TEST(StoredText, ReplacesOrDropsWhatStoredTextMayNotHold) {
    // Built with a length so that it holds one NUL byte; a literal would give an empty string.
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string in;
        std::string replaced;
        std::string dropped;
        const char* refusal; // a part of the reason; empty: stored as it is
    };
    // Bytes that are not UTF-8 are replaced one by one, so the three-byte surrogate case gives
    // three replacements and the cut sequence gives two.
    const Case cases[] = {
        {"plain", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", ""},
        {"tab, line feed, carriage return", "a\tb\nc\rd", "a\tb\nc\rd", "a\tb\nc\rd", ""},
        {"U+FFFD itself and a private use character", kFffd + "\xEE\x80\x80", kFffd + "\xEE\x80\x80",
         kFffd + "\xEE\x80\x80", ""},
        {"C0 controls and NUL", "a\x01" + nul + "b\x1B[31m", "a" + kFffd + kFffd + "b" + kFffd + "[31m", "ab[31m",
         "U+0001"},
        {"DEL", "a\x7F", "a" + kFffd, "a", "U+007F"},
        {"C1 controls (the CSI of a terminal)", "a\xC2\x85" "b\xC2\x9B" "1m", "a" + kFffd + "b" + kFffd + "1m",
         "ab1m", "U+0085"},
        {"non-characters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\xF0\x9F\xBF\xBFz", kFffd + kFffd + kFffd + kFffd + "z",
         "z", "U+FFFE"},
        {"a Latin-1 byte", "Caf\xE9!", "Caf" + kFffd + "!", "Caf!", "not UTF-8"},
        {"an overlong slash", "\xC0\xAF", kFffd + kFffd, "", "not UTF-8"},
        {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, "", "not UTF-8"},
        {"a sequence cut short", "cut \xE2\x82", "cut " + kFffd + kFffd, "cut ", "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StorableText(c.in), c.replaced);
        std::string dropped = c.in;
        // MakeStorable edits the copy in place, and it returns true only for the cases that have a
        // refusal.
        EXPECT_EQ(MakeStorable(dropped, Unstorable::Drop), std::string(c.refusal).size() != 0);
        EXPECT_EQ(dropped, c.dropped);
        const std::string reason = RefuseStorableText(c.in);
        EXPECT_EQ(reason.empty(), std::string(c.refusal).empty()) << reason;
        // find of an empty refusal matches at position 0, so this check constrains only the cases
        // that name a reason.
        EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
        EXPECT_EQ(RefuseStorableText(c.replaced), "");
        EXPECT_EQ(IsValidUtf8(c.in), std::string(c.refusal).find("UTF-8") == std::string::npos);
    }
}

} // namespace
} // namespace vantorel
