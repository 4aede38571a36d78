/*
 * Tests for ReplacePlaceholders, which puts profile fields in place of lower-case #name# tokens
 * and leaves capitalised or unknown tokens as they are. Placeholders are replaced one after
 * another in a fixed order, so a placeholder that appears inside a field's own text is replaced
 * only if its step comes later. Replacement text is inserted byte for byte, with no escaping.
 * ReplaceAllOccurrences scans from left to right and carries on after each piece it inserts.
 */
#include "automation/Placeholders.h"
#include "support/SampleProfile.h"
#include "util/ReplaceAll.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// The expected strings below spell out this profile's fields: kUrl, the title with quotes and
// angle brackets, kDescription, and the names "Zoë" and "Lee".
CProfile MakeProfile() {
    return test::SampleProfile("main", "Computers", "Software");
}

const std::string kUrl = "http://main.example/tools?a=1&b=2";
// UTF-8, HTML markup and quotes in the description must come through unchanged.
const std::string kDescription = "Hand-made tools \xE2\x80\x94 qualit\xC3\xA9 <b>garantie</b>, 'since' 1999";

struct PlaceholderCase {
    const char* label;
    std::string value;
    std::string expected;
};

class PlaceholderTable : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderTable, ReplacesAsExpected) {
    EXPECT_EQ(ReplacePlaceholders(GetParam().value, MakeProfile()), GetParam().expected);
}

// In "##url##" the inner "#url#" matches and the outer hashes stay. "#cat#" does not match inside
// "#subcat#".
INSTANTIATE_TEST_SUITE_P(
    Values, PlaceholderTable,
    ::testing::Values(PlaceholderCase{"FirstAndLastName", "#fname# #lname#", "Zo\xC3\xAB Lee"},
                      PlaceholderCase{"EveryPlaceholder",
                                      "#url#|#title#|#desc#|#cat#|#subcat#|#keywords#|#email#|#fname#|#lname#",
                                      kUrl + "|Acme \"Tools\" & <Sons>|" + kDescription +
                                          "|Computers|Software|tools, hammers|owner@main.example|Zo\xC3\xAB|Lee"},
                      PlaceholderCase{"EveryOccurrence", "#url# and #url##url#", kUrl + " and " + kUrl + kUrl},
                      PlaceholderCase{"CapitalLetterStaysLiteral", "#URL#", "#URL#"},
                      PlaceholderCase{"UnknownPlaceholderStaysLiteral", "#name# #phone#", "#name# #phone#"},
                      PlaceholderCase{"ProfileNameHasNoPlaceholder", "#name#", "#name#"},
                      PlaceholderCase{"NoPlaceholder", "plain text", "plain text"}, PlaceholderCase{"Empty", "", ""},
                      PlaceholderCase{"OverlappingHashes", "##url##", "#" + kUrl + "#"},
                      PlaceholderCase{"IncompletePlaceholder", "#url #url", "#url #url"},
                      PlaceholderCase{"SubcatIsNotCat", "#subcat#/#cat#", "Software/Computers"}),
    [](const auto& info) { return info.param.label; });

// A profile field whose own text holds placeholders: only the placeholders
// replaced after that field's step are replaced in it.
struct FieldTextCase {
    // Field is a pointer to a member, so each case can set one field of the profile to text that
    // holds placeholders.
    const char* label;
    std::string CProfile::*field;
    std::string fieldText;
    std::string value;
    std::string expected;
};

class FieldTextTable : public ::testing::TestWithParam<FieldTextCase> {};

TEST_P(FieldTextTable, OnlyLaterPlaceholdersAreReplacedInsideAField) {
    CProfile profile = MakeProfile();
    profile.*GetParam().field = GetParam().fieldText;
    EXPECT_EQ(ReplacePlaceholders(GetParam().value, profile), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FieldTextTable,
    ::testing::Values(FieldTextCase{"DescInsideUrlIsReplaced", &CProfile::m_strUrl, "http://example.org/?d=#desc#",
                                    "#url#", "http://example.org/?d=" + kDescription},
                      FieldTextCase{"UrlInsideDescStaysLiteral", &CProfile::m_strDescription, "see #url# and #title#",
                                    "#desc#", "see #url# and #title#"},
                      FieldTextCase{"OwnPlaceholderIsNotReplacedAgain", &CProfile::m_strKeywords,
                                    "#keywords##keywords#", "#keywords#!", "#keywords##keywords#!"},
                      FieldTextCase{"LastNameInsideFirstNameIsReplaced", &CProfile::m_strFirstName, "#lname#",
                                    "#fname#", "Lee"}),
    [](const auto& info) { return info.param.label; });

TEST(Placeholders, EmptyFieldRemovesItsPlaceholder) {
    CProfile profile = MakeProfile();
    profile.m_strKeywords.clear();
    profile.m_strFirstName.clear();
    EXPECT_EQ(ReplacePlaceholders("#keywords#", profile), "");
    // With an empty first name, only the separating space is left before the last name.
    EXPECT_EQ(ReplacePlaceholders("#fname# #lname#", profile), " Lee");
}

TEST(Placeholders, EmptyProfileRemovesEveryPlaceholder) {
    EXPECT_EQ(ReplacePlaceholders("[#url#][#email#]", CProfile{}), "[][]");
}

TEST(Placeholders, BytesAreCopiedExactly) {
    CProfile profile = MakeProfile();
    // The length of 9 keeps the embedded zero byte and the 0xFF byte, showing that the replacement
    // neither stops at a zero nor alters bytes that are not valid UTF-8.
    profile.m_strLinkTitle = std::string("Caf\xC3\xA9 \xFF\0x", 9);
    EXPECT_EQ(ReplacePlaceholders(std::string("\x01#title#\x80", 9), profile),
              std::string("\x01") + profile.m_strLinkTitle + "\x80");
}

TEST(ReplaceAllOccurrences, ContinuesAfterTheInsertedText) {
    // "aaa" with "a" → "aa" gives six a's, because the inserted text is not scanned again. "aaa"
    // with "aa" gives "ba", because matches do not overlap. An empty pattern leaves the text as it
    // is.
    EXPECT_EQ(ReplaceAllOccurrences("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAllOccurrences("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(ReplaceAllOccurrences("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAllOccurrences("xyz", "", "b"), "xyz");
}

} // namespace
} // namespace vantorel
