/*
 * Checks that a fill plan is one step per directory item, with the item's placeholders replaced
 * from a profile, and that its JSON text reads back through the strict test reader to the same
 * plan. Plans come either from an item list or from a directory database, whose variables are
 * resolved against the profile's category and subcategory.
 */
#include "automation/FillPlan.h"
#include "support/RecordingUserMessages.h"

#include "JsonReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace vantorel {
namespace {

using test::ReadFillPlanJson;

// What the plan carries in place of each byte that is not UTF-8, as
// IllFormedProfileTextStillGivesValidJson expects.
const std::string kFffd = "\xEF\xBF\xBD";

// A profile whose title and description hold quotes, a line break and a closing script tag, which
// the JSON has to carry as plain string data.
CProfile FillProfile() {
    CProfile profile;
    profile.m_strUrl = "http://example.org/";
    profile.m_strLinkTitle = "Example \"quoted\"";
    profile.m_strDescription = "Line one\nline two \xE2\x80\xA8 </script>";
    profile.m_strFirstName = "Ada";
    profile.m_strLastName = "Lovelace";
    profile.m_strCategory = "Computers";
    return profile;
}

DirectoryItem Item(std::string name, ControlType type, int32_t index, std::string value) {
    return DirectoryItem{std::move(name), type, index, std::move(value)};
}

// The control type does not reach the step, placeholders are case-sensitive ("#URL#" stays as it
// is), an empty value stays empty, and an unnamed item at index -1 is kept as given.
TEST(FillPlan, OneStepPerItemInListOrderWithThePlaceholdersReplaced) {
    const std::vector<DirectoryItem> items = {
        Item("url", ControlType::Edit, 0, "#url#"),
        Item("category", ControlType::ComboBox, 0, "#cat#"),
        Item("owner", ControlType::Edit, 0, "#fname# #lname#"),
        Item("email", ControlType::CheckBox, 1, "#URL#"),
        Item("email", ControlType::Edit, 0, ""),
        Item("", ControlType::Edit, -1, "#title#"),
    };
    const FillPlan expected = {
        {"url", 0, "http://example.org/"},
        {"category", 0, "Computers"},
        {"owner", 0, "Ada Lovelace"},
        {"email", 1, "#URL#"},
        {"email", 0, ""},
        {"", -1, "Example \"quoted\""},
    };
    EXPECT_EQ(BuildFillPlan(items, FillProfile()), expected);
}

TEST(FillPlan, EmptyItemListGivesAnEmptyPlan) {
    EXPECT_TRUE(BuildFillPlan(std::vector<DirectoryItem>{}, FillProfile()).empty());
    // An empty plan is still a JSON list, "[]", not an empty string.
    EXPECT_EQ(FillPlanToJson({}), "[]");
}

TEST(FillPlan, JsonHasTheShapeThePageScriptReads) {
    const FillPlan plan = {{"url", 0, "http://example.org/"}, {"owner", -1, "Ada"}};
    EXPECT_EQ(FillPlanToJson(plan),
              R"([{"name":"url","index":0,"value":"http://example.org/"},{"name":"owner","index":-1,"value":"Ada"}])");
}

TEST(FillPlan, JsonReadsBackExactly) {
    // The extremes of the index, a quote, a NUL in the name, a backslash and control bytes all
    // have to pass through the JSON and come back unchanged.
    const std::vector<DirectoryItem> items = {
        Item("desc\"ription", ControlType::Edit, 2, "#desc#"),
        Item("title", ControlType::Edit, INT32_MAX, "[#title#]"),
        Item(std::string("n\0ul", 4), ControlType::Edit, INT32_MIN, std::string("\\\0\x1f", 3)),
    };
    const FillPlan plan = BuildFillPlan(items, FillProfile());
    const auto back = ReadFillPlanJson(FillPlanToJson(plan));
    ASSERT_TRUE(back.has_value()) << FillPlanToJson(plan);
    EXPECT_EQ(*back, plan);
}

TEST(FillPlan, IllFormedProfileTextStillGivesValidJson) {
    CProfile profile = FillProfile();
    // Each byte that is not UTF-8 comes back as kFffd, while the quotes around them come back as
    // quotes.
    profile.m_strLinkTitle = "Caf\xE9 \"Ol\xE9\"";
    const FillPlan plan = BuildFillPlan({Item("title", ControlType::Edit, 0, "#title#")}, profile);
    const auto back = ReadFillPlanJson(FillPlanToJson(plan));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front().value, "Caf" + kFffd + " \"Ol" + kFffd + "\"");
}

TEST(FillPlan, FromTheDatabaseWithTheProfilesCategoryAndSubcategory) {
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    // The %sec% variable is declared after the url item yet still fills it: with subcategory
    // Software the matching cond gives "soft", and with Hardware the cond with no condition gives
    // "general".
    ASSERT_TRUE(database.LoadFromMemory(R"(<r>
  <directory name="Foo" submiturl="http://foo.example/%sec%/" onsubmit="ok">
    <item name="url" index="0" type="edit" value="#url#?from=%sec%"/>
    <variable name="%sec%">
      <cond category="Computers" subcategory="Software" value="soft"/>
      <cond value="general"/>
    </variable>
    <item name="owner" index="2" type="edit" value="#fname# #lname#"/>
  </directory>
  <directory name="Foo Bar" submiturl="http://bar.example/"><item name="x" index="0" type="edit" value="y"/></directory>
</r>)"));
    CProfile profile = FillProfile();
    profile.m_strSubcategory = "Software";
    const FillPlan software = {{"url", 0, "http://example.org/?from=soft"}, {"owner", 2, "Ada Lovelace"}};
    EXPECT_EQ(BuildFillPlan(database, "Foo", profile), software);
    profile.m_strSubcategory = "Hardware";
    EXPECT_EQ(BuildFillPlan(database, "Foo", profile).front().value, "http://example.org/?from=general");
    // Lookup by directory name is exact: "Fo" finds neither directory and gives an empty plan,
    // without a message to the user.
    EXPECT_TRUE(BuildFillPlan(database, "Fo", profile).empty());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(FillPlan, NoDatabaseGivesAnEmptyPlan) {
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    // A database that was never loaded also gives an empty plan without a message.
    EXPECT_TRUE(BuildFillPlan(database, "Foo", FillProfile()).empty());
    EXPECT_TRUE(messages.Messages().empty());
}

} // namespace
} // namespace vantorel
