// Resolving a directory's variables and forming its submission address.
#include "directorydb/CDirectoryDatabase.h"
#include "DirectoryDbTestSupport.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

using test::DirectoryDbTest;
using test::kSubmitPageError;
using test::Messages;
using test::VariableError;

// The directories are parsed inside <r>, and lookup is the name passed to GetDirectorySubmitPage.
// The shown field is the full list of messages expected, in order. An empty address is what a
// failed lookup returns.
struct SubmitPageCase {
    const char* label;
    const char* directories; // the children of <r>
    const char* category;
    const char* subcategory;
    const char* address;
    Messages shown;
    const char* lookup = "D"; // the name asked for
};

// Shared by two cases. The first cond applies only to an empty category, and the second, having no
// conditions, applies to anything.
const char kEmptyCategoryCond[] = R"(<directory name="D" submiturl="http://d/CAT">
      <variable name="CAT"><cond category="" value="none"/><cond value="other"/></variable></directory>)";

const SubmitPageCase kSubmitPageCases[] = {
    {"no variables: the address as it stands",
     R"(<directory name="D" submiturl="http://d/add?x=CAT"/>)",
     "Arts",
     "Music",
     "http://d/add?x=CAT",
     {}},
    {"category and subcategory pick the cond",
     R"(<directory name="D" submiturl="http://d/CAT">
          <variable name="CAT">
            <cond category="Arts" subcategory="Film" value="12"/>
            <cond category="Arts" subcategory="Music" value="13"/>
          </variable></directory>)",
     "Arts",
     "Music",
     "http://d/13",
     {}},
    {"comparison is exact: case and trailing space count",
     R"(<directory name="D" submiturl="http://d/CAT">
          <variable name="CAT">
            <cond category="arts" value="lower"/><cond category="Arts " value="space"/><cond value="default"/>
          </variable></directory>)",
     "Arts",
     "",
     "http://d/default",
     {}},
    {"no cond applies: message, name stays",
     R"(<directory name="D" submiturl="http://d/CAT/SUB">
          <variable name="CAT"><cond category="Science" value="7"/></variable>
          <variable name="SUB"><cond value="any"/></variable></directory>)",
     "Arts",
     "",
     "http://d/CAT/any",
     {VariableError("CAT")}},
    {"the first applying cond wins over a closer later one",
     R"(<directory name="D" submiturl="http://d/CAT">
          <variable name="CAT">
            <cond category="Arts" value="arts"/><cond category="Arts" subcategory="Music" value="music"/>
          </variable></directory>)",
     "Arts",
     "Music",
     "http://d/arts",
     {}},
    {"a cond without value is passed over",
     R"(<directory name="D" submiturl="http://d/CAT">
          <variable name="CAT"><cond category="Arts"/><cond value="next"/></variable></directory>)",
     "Arts",
     "",
     "http://d/next",
     {}},
    {"an applying cond with an empty value fails the variable",
     R"(<directory name="D" submiturl="http://d/CAT">
          <variable name="CAT"><cond category="Arts" value=""/><cond value="never"/></variable></directory>)",
     "Arts",
     "",
     "http://d/CAT",
     {VariableError("CAT")}},
    {"a cond without conditions placed first hides the rest",
     R"(<directory name="D" submiturl="http://d/CAT">
          <variable name="CAT"><cond value="first"/><cond category="Arts" value="arts"/></variable></directory>)",
     "Arts",
     "",
     "http://d/first",
     {}},
    {"an empty category attribute matches only an empty category", kEmptyCategoryCond, "", "", "http://d/none", {}},
    {"an empty category attribute does not match a category", kEmptyCategoryCond, "Arts", "", "http://d/other", {}},
    {"variables without a name are skipped silently; an empty name is reported",
     R"(<directory name="D" submiturl="http://d/CAT">
          <variable><cond value="x"/></variable>
          <variable name=""><cond value="y"/></variable>
          <variable name="CAT"><cond value="z"/></variable></directory>)",
     "",
     "",
     "http://d/z",
     {VariableError("")}},
    {"the first variable of a name that resolves keeps it",
     R"(<directory name="D" submiturl="http://d/V">
          <variable name="V"><cond category="Nope" value="a"/></variable>
          <variable name="V"><cond value="b"/></variable>
          <variable name="V"><cond value="c"/></variable></directory>)",
     "",
     "",
     "http://d/b",
     {VariableError("V")}},
    {"names are replaced in map order: A inside AB first",
     R"(<directory name="D" submiturl="http://d/AB/A">
          <variable name="AB"><cond value="long"/></variable>
          <variable name="A"><cond value="short"/></variable></directory>)",
     "",
     "",
     "http://d/shortB/short",
     {}},
    {"a value holding a later name is replaced again, an earlier name is not",
     R"(<directory name="D" submiturl="http://d/%M%">
          <variable name="%M%"><cond value="%Z%-%A%"/></variable>
          <variable name="%Z%"><cond value="zed"/></variable>
          <variable name="%A%"><cond value="ay"/></variable></directory>)",
     "",
     "",
     "http://d/zed-%A%",
     {}},
    {"unknown directory: no variable message, then the failure",
     R"(<directory name="D" submiturl="http://d/"/>)",
     "",
     "",
     "",
     {kSubmitPageError},
     "Other"},
    {"no submiturl: variable messages come first",
     R"(<directory name="D"><variable name="V"><cond category="x" value="1"/></variable></directory>)",
     "",
     "",
     "",
     {VariableError("V"), kSubmitPageError}},
    {"duplicate directories: address of the first, variables of both in order",
     R"(<directory name="D" submiturl="http://first/V/W">
          <variable name="V"><cond category="no" value="1"/></variable></directory>
        <directory name="D" submiturl="http://second/">
          <variable name="W"><cond category="no" value="2"/></variable>
          <variable name="V"><cond value="from-second"/></variable></directory>)",
     "",
     "",
     "http://first/from-second/W",
     {VariableError("V"), VariableError("W")}},
};

class SubmitPageTest : public DirectoryDbTest, public ::testing::WithParamInterface<SubmitPageCase> {};

// The recorded messages are compared as one list, so their order and count both matter. Any
// message produced while loading would also fail the check.
TEST_P(SubmitPageTest, AddressAndMessages) {
    const SubmitPageCase& c = GetParam();
    LoadXml(std::string("<r>") + c.directories + "</r>");
    SCOPED_TRACE(c.label);
    EXPECT_EQ(db.GetDirectorySubmitPage(c.lookup, c.category, c.subcategory), c.address);
    EXPECT_EQ(messages.Messages(), c.shown);
}

// The labels contain spaces and colons, which gtest does not accept in parameter names, so the
// array index names each instance. The label still reaches failure output through SCOPED_TRACE.
INSTANTIATE_TEST_SUITE_P(Cases, SubmitPageTest, ::testing::ValuesIn(kSubmitPageCases),
                         [](const ::testing::TestParamInfo<SubmitPageCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// Nothing is cached between calls. Each call with "Science" fails V again, records another
// VariableError and leaves V in the address. The later call with "Arts" still resolves it, giving
// two messages in total.
TEST_F(DirectoryDbTest, VariablesAreResolvedAgainOnEveryCall) {
    LoadXml(R"(<r><directory name="D" submiturl="http://d/V">
                 <variable name="V"><cond category="Arts" value="arts"/></variable></directory></r>)");
    EXPECT_EQ(db.GetDirectorySubmitPage("D", "Science", ""), "http://d/V");
    EXPECT_EQ(db.GetDirectorySubmitPage("D", "Science", ""), "http://d/V");
    EXPECT_EQ(db.GetDirectorySubmitPage("D", "Arts", ""), "http://d/arts");
    EXPECT_EQ(messages.Messages(), (Messages{VariableError("V"), VariableError("V")}));
}

// An entry already in the map wins: A stays "kept" although its cond yields "1", while B, absent
// before, is added.
TEST_F(DirectoryDbTest, GetDirectoryVariablesAddsWithoutReplacing) {
    LoadXml(R"(<r><directory name="D">
                 <variable name="A"><cond value="1"/></variable>
                 <variable name="B"><cond value="2"/></variable></directory></r>)");
    VariableMap variables{{"A", "kept"}};
    EXPECT_TRUE(db.GetDirectoryVariables("D", "", "", variables));
    EXPECT_EQ(variables, (VariableMap{{"A", "kept"}, {"B", "2"}}));
}

// Each key is matched left to right without overlap, and text inserted for a key is not rescanned
// for that key. So "aaa" with aa->b gives "ba", and x->xx gives "xx xx". Later keys do see earlier
// insertions: {M->Z, Z->done} gives "done", but {M, Z->M} leaves "M". An empty key changes
// nothing, and multi-byte UTF-8 keys match as bytes.
TEST(ApplyVariables, ReplacesWithoutOverlapInMapOrder) {
    struct Case {
        const char* text;
        VariableMap variables;
        const char* expected;
    } const cases[] = {
        {"http://x/", {}, "http://x/"},
        {"aaa", {{"aa", "b"}}, "ba"},
        {"x x", {{"x", "xx"}}, "xx xx"},
        {"AB A", {{"A", "1"}, {"AB", "2"}}, "1B 1"},
        {"M", {{"M", "Z"}, {"Z", "done"}}, "done"},
        {"Z", {{"M", "never"}, {"Z", "M"}}, "M"},
        {"\xC3\xA9t\xC3\xA9", {{"\xC3\xA9", "e"}}, "ete"},
        {"keep", {{"", "empty names match nothing"}}, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ApplyVariables(c.text, c.variables), c.expected);
    }
}

} // namespace
} // namespace vantorel
