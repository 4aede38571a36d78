/*
 * These tests check MapValueToPlaceholders, which turns a value typed into a page into an item
 * value. A value equal to a whole profile field, with spaces around it ignored, becomes that
 * field's placeholder, such as #desc#. Fields joined by separators become their placeholders with
 * the separators kept. Anything else stays as literal text. The table runs many inputs against one
 * sample profile, while the rule tests use bare profiles to fix ties, empty fields, custom fields,
 * the longest match and the byte cap kMaxLearnedValueBytes, where cut is set only when a literal
 * value was shortened.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "learning/LearnedValue.h"
#include "support/SampleProfile.h"

namespace vantorel {
namespace {

// The full sample profile with an address without a path and a last name
// that holds a separator.
CProfile Profile() {
    // An address with no path lets the table try trailing slashes. A last name with a hyphen shows
    // that a field holding a separator still matches whole.
    CProfile profile = test::SampleProfile("acme", "Computers");
    profile.m_strUrl = "https://acme.example/";
    profile.m_strLastName = "Lee-Ng";
    return profile;
}

// Non-ASCII, markup and quotes, so matching is shown to compare the bytes as they are.
const std::string kDescription = "Hand-made tools \xE2\x80\x94 qualit\xC3\xA9 <b>garantie</b>, 'since' 1999";

// One row: the typed text, the expected item value, and whether the value counted as coming from
// the profile.
struct MappingCase {
    const char* what;
    std::string typed;
    std::string expected;
    bool fromProfile;
};

// It makes gtest name a failing row by its description.
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.what;
}

class ValueMapping : public ::testing::TestWithParam<MappingCase> {};

// Every row is short, so no value may be reported as cut.
TEST_P(ValueMapping, MapsTypedValueToItemValue) {
    const MappingCase& c = GetParam();
    const LearnedValue learned = MapValueToPlaceholders(c.typed, Profile());
    EXPECT_EQ(learned.value, c.expected) << c.what;
    EXPECT_EQ(learned.fromProfile, c.fromProfile) << c.what;
    EXPECT_FALSE(learned.cut);
}

// "Zoë Lee-Ng" maps to "#fname# #lname#", but "zoë lee-ng", "Zoëtrope" and "Zoë and friends" stay
// literal, because matching is case-sensitive, needs whole words and leaves no leftover text.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueMapping,
    ::testing::Values(
        MappingCase{"a whole field", kDescription, "#desc#", true},
        MappingCase{"markup characters and quotes", "Acme \"Tools\" & <Sons>", "#title#", true},
        MappingCase{"surrounding spaces", "  owner@acme.example \n", "#email#", true},
        MappingCase{"address without its trailing slash", "https://acme.example", "#url#", true},
        MappingCase{"address with more trailing slashes", "https://acme.example//", "#url#", true},
        MappingCase{"two fields joined by a space", "Zo\xC3\xAB Lee-Ng", "#fname# #lname#", true},
        MappingCase{"joined the other way round by a comma", "Lee-Ng, Zo\xC3\xAB", "#lname#, #fname#", true},
        MappingCase{"a field that holds a separator stays whole", "Lee-Ng", "#lname#", true},
        MappingCase{"name and address in brackets", "Zo\xC3\xAB Lee-Ng <owner@acme.example>",
                    "#fname# #lname# <#email#>", true},
        MappingCase{"a line break between fields", kDescription + "\nhttps://acme.example/",
                    "#desc#\n#url#", true},
        MappingCase{"the field that holds commas", "tools, hammers", "#keywords#", true},
        MappingCase{"a category", "Computers", "#cat#", true},
        MappingCase{"literal text", "Please list us", "Please list us", false},
        MappingCase{"a field with extra words stays literal", "Zo\xC3\xAB and friends", "Zo\xC3\xAB and friends",
                    false},
        MappingCase{"part of a word is no field", "Zo\xC3\xABtrope", "Zo\xC3\xABtrope", false},
        MappingCase{"separators alone", " - ", " - ", false},
        MappingCase{"empty", "", "", false},
        MappingCase{"a different address", "https://acme.example/shop", "https://acme.example/shop", false},
        MappingCase{"letter case counts", "zo\xC3\xAB lee-ng", "zo\xC3\xAB lee-ng", false},
        MappingCase{"non-ASCII literal text", "Caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC",
                    "Caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC", false}));

// Empty fields match nothing, so "" stays ""; "Ann " loses its trailing space and matches the
// first name.
TEST(ValueMappingRules, EmptyProfileFieldsMatchNothing) {
    CProfile profile;
    profile.m_strFirstName = "Ann";
    EXPECT_EQ(MapValueToPlaceholders("", profile).value, "");
    EXPECT_EQ(MapValueToPlaceholders("Ann ", profile).value, "#fname#");
}

// When two fields hold the same text, the title's placeholder wins over the first name's.
TEST(ValueMappingRules, EqualFieldsTakeTheFillsFirstPlaceholder) {
    CProfile profile;
    profile.m_strLinkTitle = "Acme";
    profile.m_strFirstName = "Acme";
    EXPECT_EQ(MapValueToPlaceholders("Acme", profile).value, "#title#");
}

// Custom fields are tried after the built-in ones: "Springfield" becomes #lname#, not #city#, and
// the empty fax matches nothing.
TEST(ValueMappingRules, CustomFieldsMapToTheirPlaceholdersAfterTheBuiltInOnes) {
    CProfile profile;
    profile.m_strLastName = "Springfield";
    ProfileExtras extras;
    extras.fields = {{"phone", "+1 555 0100"}, {"city", "Springfield"}, {"street", " 1 Main St "}, {"fax", ""}};
    profile.SetExtras(extras);
    struct Case {
        const char* typed;
        const char* expected;
        bool fromProfile;
    };
    const Case cases[] = {
        {"+1 555 0100", "#phone#", true},
        {" 1 Main St", "#street#", true},                  // surrounding spaces do not count
        {"Springfield", "#lname#", true},                  // a built-in field with the same text wins
        {"1 Main St, +1 555 0100", "#street#, #phone#", true},
        {"+1 555 0199", "+1 555 0199", false},              // not equal: literal text
    };
    for (const Case& c : cases) {
        const LearnedValue learned = MapValueToPlaceholders(c.typed, profile);
        EXPECT_EQ(learned.value, c.expected) << c.typed;
        EXPECT_EQ(learned.fromProfile, c.fromProfile) << c.typed;
    }
}

// The longer field wins over a shorter one at the same place: "Ann Tools" becomes #title#, not
// "#fname# Tools".
TEST(ValueMappingRules, LongerFieldWinsOverItsPrefix) {
    CProfile profile;
    profile.m_strFirstName = "Ann";
    profile.m_strLinkTitle = "Ann Tools";
    EXPECT_EQ(MapValueToPlaceholders("Ann Tools", profile).value, "#title#");
    EXPECT_EQ(MapValueToPlaceholders("Ann Ann Tools", profile).value, "#fname# #title#");
}

TEST(ValueMappingRules, LongLiteralValueIsCutAtACharacterBoundary) {
    // Two-byte letters, so the cut falls inside one unless it steps back.
    std::string typed;
    // Each unit is three bytes, "x" plus the two-byte é, repeated until it passes the cap by more
    // than ten bytes.
    while (typed.size() <= kMaxLearnedValueBytes + 10) {
        typed += "x\xC3\xA9";
    }
    const LearnedValue learned = MapValueToPlaceholders(typed, Profile());
    EXPECT_TRUE(learned.cut);
    EXPECT_FALSE(learned.fromProfile);
    // Stepping back off a split é costs at most a byte or two, so the result stays within two
    // bytes of the cap.
    EXPECT_LE(learned.value.size(), kMaxLearnedValueBytes);
    EXPECT_GE(learned.value.size(), kMaxLearnedValueBytes - 2);
    EXPECT_EQ(typed.compare(0, learned.value.size(), learned.value), 0);
    // A lead byte at the end would mean a letter had been split in half.
    EXPECT_NE(static_cast<unsigned char>(learned.value.back()), 0xC3);
}

// The cap applies only to literal text, so a long field still becomes its short placeholder and is
// not cut.
TEST(ValueMappingRules, LongValueOfProfileFieldsIsNotCut) {
    CProfile profile = Profile();
    profile.m_strDescription = std::string(kMaxLearnedValueBytes + 100, 'd');
    const LearnedValue learned = MapValueToPlaceholders(profile.m_strDescription, profile);
    EXPECT_EQ(learned.value, "#desc#");
    EXPECT_FALSE(learned.cut);
}

} // namespace
} // namespace vantorel
