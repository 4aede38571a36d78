// Databases built to hurt: very many directories, a huge name, control
// characters, deep nesting, long entity chains. Each loads or fails to load
// as any database does, and the peak memory it costs stays within a bound
// proportional to its size. (Entity bombs, external entities and names with
// quotes or brackets are covered with the loader's own tests.)

#include "directorydb/CDirectoryDatabase.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"
#include "PeakMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

using test::kMemoryAllowance;
using test::PeakMemory;
using test::TempDir;

std::string Directory(const std::string& name, const std::string& inside = "") {
    return "<directory name=\"" + name + "\" submiturl=\"http://d.example/add?c=CAT\" onsubmit=\"Thanks for " + name +
           "\"><variable name=\"CAT\"><cond category=\"Arts\" value=\"12\"/><cond value=\"1\"/></variable>"
           "<item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>"
           "<item name=\"title\" index=\"0\" type=\"edit\" value=\"#title#\"/>" +
           inside + "</directory>\n";
}

// A database and what loading it must give.
struct LoadCase {
    const char* label;
    std::string xml;
    bool loads;
    std::vector<std::string> names;
};

class HostileDatabaseTest : public ::testing::Test {
protected:
    void ExpectLoads(const std::vector<LoadCase>& cases) {
        for (const LoadCase& c : cases) {
            SCOPED_TRACE(c.label);
            EXPECT_EQ(db.LoadFromMemory(c.xml), c.loads);
            EXPECT_EQ(Names(), c.names);
        }
        EXPECT_EQ(messages.Messages(), std::vector<ShownMessage>{});
    }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        EXPECT_TRUE(db.GetDirectoryNames(names));
        return names;
    }

    RecordingUserMessages messages;
    CDirectoryDatabase db{messages};
};

TEST_F(HostileDatabaseTest, FiftyThousandDirectoriesLoadAndEachIsFound) {
    constexpr int kCount = 50000;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
    for (int i = 0; i < kCount; ++i) {
        xml += Directory("Directory " + std::to_string(i));
    }
    xml += "</r>\n";
    TempDir dir;
    test::WriteFileBytes(dir / "dirdata.xml", xml);
    const double fileMegabytes = static_cast<double>(xml.size()) / (1 << 20);
    xml = std::string();

    PeakMemory peak;
    ASSERT_TRUE(db.LoadFile((dir / "dirdata.xml").string()));
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kCount));
    for (int i : {0, kCount / 2, kCount - 1}) {
        const std::string name = "Directory " + std::to_string(i);
        EXPECT_EQ(names[static_cast<std::size_t>(i)], name);
        EXPECT_EQ(db.GetDirectoryOnSubmit(name), "Thanks for " + name);
        EXPECT_EQ(db.GetDirectorySubmitPage(name, "Arts", ""), "http://d.example/add?c=12");
    }
    EXPECT_EQ(messages.Messages(), std::vector<ShownMessage>{});
    // The file streams into flat tables; no document tree is built.
    RecordProperty("file_mb", std::to_string(fileMegabytes));
    RecordProperty("peak_growth_mb", std::to_string(peak.GrowthMegabytes()));
    EXPECT_LT(peak.GrowthMegabytes(), kMemoryAllowance * 24 * fileMegabytes) << "file of " << fileMegabytes << " MB";
}

TEST_F(HostileDatabaseTest, AMegabyteNameIsListedAndFound) {
    const std::string name(1 << 20, 'n');
    const std::string xml = "<r>" + Directory("short") + Directory(name) + "</r>";
    PeakMemory peak;
    ASSERT_TRUE(db.LoadFromMemory(xml));
    EXPECT_EQ(Names(), (std::vector<std::string>{"short", name}));
    EXPECT_TRUE(db.GetDirectoryOnSubmit(name) == "Thanks for " + name);
    EXPECT_EQ(db.GetDirectorySubmitPage(name, "", ""), "http://d.example/add?c=1");
    EXPECT_EQ(db.GetDirectoryOnSubmit(name.substr(1)), "") << "a near miss is another name";
    EXPECT_LT(peak.GrowthMegabytes(), kMemoryAllowance * 64);
}

// XML allows no control characters but tab, line feed and carriage return,
// not even as references (XML 1.0). A database holding one is not well formed
// and loads nothing; the three allowed ones reach the name as they were
// written by reference.
TEST_F(HostileDatabaseTest, ControlCharactersInNames) {
    ExpectLoads({
        {"raw control character", "<r><directory name='a\x01z'/></r>", false, {}},
        {"control character by reference", "<r><directory name='a&#1;z'/></r>", false, {}},
        {"NUL by reference", "<r><directory name='a&#0;z'/></r>", false, {}},
        {"escape character", "<r><directory name='a\x1b[31mz'/></r>", false, {}},
        {"tab, line feed, CR by reference", "<r><directory name='a&#9;&#10;&#13;z'/></r>", true, {"a\t\n\rz"}},
        {"raw tab and line feed become spaces", "<r><directory name='a\t\nz'/></r>", true, {"a  z"}},
        {"DEL and C1 controls are characters", "<r><directory name='a\x7f\xc2\x85z'/></r>", true, {"a\x7f\xc2\x85z"}},
    });
}

std::string Nested(int depth, const std::string& inner) {
    std::string xml;
    xml.reserve(static_cast<std::size_t>(depth) * 7 + inner.size());
    for (int i = 0; i < depth; ++i) {
        xml += "<x>";
    }
    xml += inner;
    for (int i = 0; i < depth; ++i) {
        xml += "</x>";
    }
    return xml;
}

// The parser refuses documents nested deeper than a few hundred levels, so a
// deep document is not well formed; a moderately deep one loads, and elements
// below `r` other than directories are passed over.
TEST_F(HostileDatabaseTest, DeeplyNestedUnknownElements) {
    PeakMemory peak;
    ExpectLoads({
        {"100,000 levels below r", "<r>" + Directory("before") + Nested(100000, Directory("deep")) + "</r>", false, {}},
        {"100,000 levels in a directory",
         "<r>" + Directory("outer", Nested(100000, "<item name='x'/>")) + "</r>",
         false,
         {}},
        {"100 levels below r", "<r>" + Directory("before") + Nested(100, Directory("deep")) + "</r>", true, {"before"}},
    });
    EXPECT_LT(peak.GrowthMegabytes(), kMemoryAllowance * 64);
}

// 100,000 entities each made of the one before: the parser stops at a few dozen
// levels of entity nesting.
TEST_F(HostileDatabaseTest, ALongChainOfEntitiesDoesNotLoad) {
    std::string xml = "<!DOCTYPE r [<!ENTITY e0 'x'>";
    constexpr int kLength = 100000;
    for (int i = 1; i < kLength; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
    }
    xml += "]><r><directory name='&e" + std::to_string(kLength - 1) + ";'/></r>";
    PeakMemory peak;
    EXPECT_FALSE(db.LoadFromMemory(xml));
    EXPECT_EQ(Names(), std::vector<std::string>{});
    EXPECT_LT(peak.GrowthMegabytes(), kMemoryAllowance * 128);
}

// Queries can amplify too: each variable is applied to the text the ones
// before it produced, and an item without a value repeats the previous one's.
// A few hundred bytes would ask for terabytes; a query's answer stays within
// the same kind of budget as reading the file, and the database goes on
// answering.
TEST_F(HostileDatabaseTest, QueriesThatWouldAmplifyStayBounded) {
    // A -> ten B, B -> ten C, ... : twelve steps of ten times each.
    std::string chain = "<r><directory name='chain' submiturl='A' onsubmit='x'>";
    for (char name = 'A'; name <= 'L'; ++name) {
        chain += std::string("<variable name='") + name + "'><cond value='" +
                 std::string(10, static_cast<char>(name + 1)) + "'/></variable>";
    }
    chain += "<item name='f' type='edit' value='A'/></directory>" + Directory("after") + "</r>";
    // One item of a megabyte, then 100,000 items that repeat it.
    std::string repeat =
        "<r><directory name='repeat' onsubmit='x'><item name='f' value='" + std::string(1 << 20, 'v') + "'/>";
    for (int i = 0; i < 100000; ++i) {
        repeat += "<item/>";
    }
    repeat += "</directory>" + Directory("after") + "</r>";

    PeakMemory peak;
    ASSERT_TRUE(db.LoadFromMemory(chain));
    const std::string address = db.GetDirectorySubmitPage("chain", "", "");
    EXPECT_LT(address.size(), std::size_t{16} << 20);
    std::vector<DirectoryItem> items;
    EXPECT_TRUE(db.GetDirectoryItems("chain", "", "", items));
    std::size_t total = 0;
    for (const DirectoryItem& item : items) {
        total += item.value.size();
    }
    EXPECT_LT(total, std::size_t{16} << 20);
    EXPECT_EQ(db.GetDirectorySubmitPage("after", "", ""), "http://d.example/add?c=1");

    ASSERT_TRUE(db.LoadFromMemory(repeat));
    items.clear();
    EXPECT_TRUE(db.GetDirectoryItems("repeat", "", "", items));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().value, std::string(1 << 20, 'v'));
    total = 0;
    for (const DirectoryItem& item : items) {
        total += item.value.size();
    }
    EXPECT_LT(total, std::size_t{64} << 20);
    EXPECT_EQ(db.GetDirectoryOnSubmit("after"), "Thanks for after");
    RecordProperty("peak_growth_mb", std::to_string(peak.GrowthMegabytes()));
    EXPECT_LT(peak.GrowthMegabytes(), kMemoryAllowance * 256);
}

TEST(ApplyVariablesLimit, AReplacementPastTheLimitIsLeftOut) {
    const VariableMap variables{{"A", "BBB"}, {"B", "cc"}, {"X", "y"}};
    struct Case {
        std::size_t limit;
        const char* expected;
    } const cases[] = {
        {std::string::npos, "ccccccx"}, // A -> BBB -> cccccc; no X is left for y
        {7, "ccccccx"},
        {6, "BBBx"}, // B would make 7 bytes: left out
        {4, "BBBx"},
        {3, "Ax"}, // A would make 4 bytes already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(ApplyVariables("Ax", variables, c.limit), c.expected);
    }
    EXPECT_EQ(ApplyVariables("XXXX", variables, 0), "yyyy") << "equal length needs no room";
}

} // namespace
} // namespace vantorel
