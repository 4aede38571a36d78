/*
 * Checks how a directory list entry is built from a name and a mark, how the name is read back as
 * the text before the first space-bracket pair, and how a name is found in a list of entries by
 * that exact name. Each table case is named by its label, which gtest uses as the test name.
 */
#include "automation/DirectoryListEntry.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

struct NameCase {
    const char* label;
    std::string entry;
    std::string name;
};

class EntryNameTable : public ::testing::TestWithParam<NameCase> {};

// The name ends at the first " [", so a bracket with no space before it stays in the name, and a
// bracketed part before the mark is cut off along with it.
TEST_P(EntryNameTable, NameIsTheTextBeforeTheFirstMark) {
    EXPECT_EQ(DirectoryNameOfEntry(GetParam().entry), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Values, EntryNameTable,
                         ::testing::Values(NameCase{"Sent", "Foo [sent]", "Foo"},
                                           NameCase{"NotSent", "Foo Bar [not sent]", "Foo Bar"},
                                           NameCase{"NoMark", "Foo Bar", "Foo Bar"}, NameCase{"Empty", "", ""},
                                           NameCase{"EmptyNameWithMark", " [sent]", ""},
                                           NameCase{"NameHoldingTheSeparator", "Foo [beta] [sent]", "Foo"},
                                           NameCase{"BracketWithoutSpace", "Foo[1] [sent]", "Foo[1]"},
                                           NameCase{"SpaceWithoutBracket", "Foo ( x ) [sent]", "Foo ( x )"},
                                           NameCase{"TrailingSpaceBracket", "Foo [", "Foo"},
                                           NameCase{"NonAscii", "Caf\xC3\xA9 [sent]", "Caf\xC3\xA9"}),
                         [](const auto& info) { return info.param.label; });

TEST(DirectoryListEntry, BuildsTheMarkOfTheCurrentProfile) {
    EXPECT_EQ(BuildDirectoryListEntry("Foo", true, true), "Foo [sent]");
    EXPECT_EQ(BuildDirectoryListEntry("Foo", true, false), "Foo [not sent]");
    EXPECT_EQ(BuildDirectoryListEntry("Foo", false, true), "Foo");
    EXPECT_EQ(BuildDirectoryListEntry("Foo", false, false), "Foo");
    // An empty name still gets its mark, which reads back as the empty name.
    EXPECT_EQ(BuildDirectoryListEntry("", true, false), " [not sent]");
}

TEST(DirectoryListEntry, BuiltEntryReadsBackAsItsName) {
    // A name holding " [" cannot survive the trip: "a [b" reads back as "a", which the expected
    // value computes the same way.
    for (const std::string name : {"Foo", "Foo Bar", "", "a [b"}) {
        for (const bool sent : {false, true}) {
            const std::string entry = BuildDirectoryListEntry(name, true, sent);
            EXPECT_EQ(DirectoryNameOfEntry(entry), name.substr(0, name.find(" [")));
        }
    }
}

// Matching is by whole name, not prefix: "Foo" skips "Foo Bar [not sent]" even when that entry
// comes first.
TEST(DirectoryListEntry, FindsFooAndNotFooBarInEitherOrder) {
    const std::vector<std::string> fooFirst = {"Alpha [sent]", "Foo [not sent]", "Foo Bar [not sent]"};
    const std::vector<std::string> fooBarFirst = {"Foo Bar [not sent]", "Alpha [sent]", "Foo [not sent]"};
    EXPECT_EQ(FindDirectoryEntry(fooFirst, "Foo"), 1u);
    EXPECT_EQ(FindDirectoryEntry(fooBarFirst, "Foo"), 2u);
    EXPECT_EQ(FindDirectoryEntry(fooFirst, "Foo Bar"), 2u);
    EXPECT_EQ(FindDirectoryEntry(fooBarFirst, "Foo Bar"), 0u);
}

// Case counts ("foo" finds index 2), the first of two equal names wins (index 0 over 1), and a
// trailing space or a shorter prefix finds nothing.
TEST(DirectoryListEntry, FindsTheFirstOfEqualEntriesAndNothingElse) {
    const std::vector<std::string> entries = {"Foo", "Foo [sent]", "foo [not sent]", "Fo [sent]"};
    EXPECT_EQ(FindDirectoryEntry(entries, "Foo"), 0u);
    EXPECT_EQ(FindDirectoryEntry(entries, "foo"), 2u);
    EXPECT_EQ(FindDirectoryEntry(entries, "Fo"), 3u);
    EXPECT_EQ(FindDirectoryEntry(entries, "F"), std::nullopt);
    EXPECT_EQ(FindDirectoryEntry(entries, "Foo "), std::nullopt);
    EXPECT_EQ(FindDirectoryEntry({}, "Foo"), std::nullopt);
}

// Since the name is cut at the first " [", such a directory can only be found by its shortened
// name.
TEST(DirectoryListEntry, NameHoldingTheSeparatorIsFoundByItsShortenedName) {
    const std::vector<std::string> entries = {"Foo [beta] [not sent]"};
    EXPECT_EQ(FindDirectoryEntry(entries, "Foo [beta]"), std::nullopt);
    EXPECT_EQ(FindDirectoryEntry(entries, "Foo"), 0u);
}

// Everything from the first " [" on is replaced, so an older mark and any bracketed part of the
// name both give way to " [sent]".
TEST(DirectoryListEntry, SentTextReplacesAnyMark) {
    EXPECT_EQ(SentEntryText("Foo [not sent]"), "Foo [sent]");
    EXPECT_EQ(SentEntryText("Foo [sent]"), "Foo [sent]");
    EXPECT_EQ(SentEntryText("Foo"), "Foo [sent]");
    EXPECT_EQ(SentEntryText("Foo [beta] [not sent]"), "Foo [sent]");
    EXPECT_EQ(SentEntryText(""), " [sent]");
}

} // namespace
} // namespace vantorel
