// The list of form items of a directory.
#include "directorydb/CDirectoryDatabase.h"
#include "DirectoryDbTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantorel {
namespace {

using test::ControlTypeError;
using test::DirectoryDbTest;
using test::Messages;
using test::VariableError;
using ItemList = std::vector<DirectoryItem>;

// Short names for the three control types these tests use.
constexpr ControlType kEdit = ControlType::Edit;
constexpr ControlType kComboBox = ControlType::ComboBox;
constexpr ControlType kCheckBox = ControlType::CheckBox;

TEST_F(DirectoryDbTest, ItemsInDocumentOrderWithVariablesApplied) {
    // %CAT% matches category Arts and resolves to 12. %SUB% has no matching cond, so it stays in
    // the value as written and one variable error is shown.
    LoadXml(R"(<r><directory name="D">
          <item name="url" type="edit" index="0" value="#url#"/>
          <variable name="%CAT%"><cond category="Arts" value="12"/></variable>
          <item name="cat" type="combobox" index="1" value="%CAT%"/>
          <variable name="%SUB%"><cond category="Nope" value="x"/></variable>
          <item name="agree" type="checkbox" index="2" value="%SUB%/%CAT%"/>
        </directory></r>)");
    EXPECT_EQ(Items("D", "Arts"),
              (ItemList{{"url", kEdit, 0, "#url#"}, {"cat", kComboBox, 1, "12"}, {"agree", kCheckBox, 2, "%SUB%/12"}}));
    EXPECT_EQ(messages.Messages(), Messages{VariableError("%SUB%")});
}

TEST_F(DirectoryDbTest, NoItemsGiveAnEmptyListWithoutMessage) {
    LoadXml(R"(<r><directory name="D" submiturl="http://d/"/></r>)");
    EXPECT_EQ(Items("D"), ItemList{});
    EXPECT_EQ(Items("Unknown"), ItemList{});
    EXPECT_EQ(messages.Messages(), Messages{});
}

// Items are appended, so whatever the list already held stays in front.
TEST_F(DirectoryDbTest, ItemsAreAppendedToTheCallersList) {
    LoadXml(R"(<r><directory name="D"><item name="a" type="edit"/></directory></r>)");
    ItemList items{{"earlier", kCheckBox, 5, "v"}};
    EXPECT_TRUE(db.GetDirectoryItems("D", "", "", items));
    EXPECT_EQ(items, (ItemList{{"earlier", kCheckBox, 5, "v"}, {"a", kEdit, 0, ""}}));
}

// The working record is not reset between items: a missing attribute keeps
// what the item before gave. Before any item gave them, type and index are
// Edit and 0, name and value empty.
TEST_F(DirectoryDbTest, MissingAttributesRepeatThePreviousItem) {
    LoadXml(R"(<r><directory name="D">
          <item/>
          <item name="first" type="checkbox" index="3" value="one"/>
          <item value="two"/>
          <item name="third"/>
          <item type="combobox" index="1"/>
        </directory></r>)");
    // Worked trace: the third item takes only value "two" from its own attributes and keeps name
    // "first", checkbox and index 3 from the item before it.
    EXPECT_EQ(Items("D"), (ItemList{{"", kEdit, 0, ""},
                                    {"first", kCheckBox, 3, "one"},
                                    {"first", kCheckBox, 3, "two"},
                                    {"third", kCheckBox, 3, "two"},
                                    {"third", kComboBox, 1, "two"}}));
    EXPECT_EQ(messages.Messages(), Messages{});
}

TEST_F(DirectoryDbTest, UnknownControlTypeIsReportedAndKeepsThePreviousType) {
    LoadXml(R"(<r><directory name="Dir &amp; Co">
          <item name="a" type="combobox"/>
          <item name="b" type="Edit"/>
          <item name="c" type=""/>
          <item name="d" type="CHECKBOX"/>
          <item name="e" type="radio"/>
        </directory></r>)");
    // Type names match only in lowercase. Edit, an empty type, CHECKBOX and radio are each
    // reported and keep combobox from the first item, which gives four messages.
    EXPECT_EQ(Items("Dir & Co"), (ItemList{{"a", kComboBox, 0, ""},
                                           {"b", kComboBox, 0, ""},
                                           {"c", kComboBox, 0, ""},
                                           {"d", kComboBox, 0, ""},
                                           {"e", kComboBox, 0, ""}}));
    EXPECT_EQ(messages.Messages(), Messages(4, ControlTypeError("Dir & Co")));
}

// For example, "4th" stops at the letter and gives 4, "- 5" gives 0 because a space follows the
// sign, "1e3" gives 1, and values beyond int32 clamp to its max or min.
TEST_F(DirectoryDbTest, IndexIsReadLikeAtoi) {
    struct Case {
        const char* text;
        int32_t index;
    } const cases[] = {
        {"2", 2},
        {" 3", 3},
        {"4th", 4},
        {"x", 0},
        {"-1", -1},
        {"+7", 7},
        {"", 0},
        {"0012", 12},
        {"- 5", 0},
        {"1e3", 1},
        {"\t\n 8", 8},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Through a character reference, so tab and newline reach the value.
        std::string text;
        for (char ch : std::string(c.text)) {
            // Writes each character as its decimal code, so "-1" becomes &#45;&#49;.
            text += "&#" + std::to_string(static_cast<int>(ch)) + ";";
        }
        LoadXml(R"(<r><directory name="D"><item name="n" type="edit" index=")" + text + R"("/></directory></r>)");
        EXPECT_EQ(Items("D"), (ItemList{{"n", kEdit, c.index, ""}}));
    }
}

TEST_F(DirectoryDbTest, DuplicateDirectoriesGiveTheItemsOfBothInOneWalk) {
    LoadXml(R"(<r>
          <directory name="D"><variable name="V"><cond category="no" value="1"/></variable>
            <item name="a" type="checkbox" index="2" value="V"/></directory>
          <directory name="other"><item name="never" type="edit"/></directory>
          <directory name="D"><variable name="V"><cond value="second"/></variable>
            <item name="b" type="Bad"/></directory>
        </r>)");
    // Both directories named D are read as one walk, with all variables gathered before any item
    // is resolved. Item a therefore gets "second" from the later V, while the first V's unmatched
    // cond still shows one variable error. Item b's unknown type keeps checkbox and index 2 from
    // a.
    EXPECT_EQ(Items("D"), (ItemList{{"a", kCheckBox, 2, "second"}, {"b", kCheckBox, 2, "second"}}));
    EXPECT_EQ(messages.Messages(), (Messages{VariableError("V"), ControlTypeError("D")}));
}

} // namespace
} // namespace vantorel
