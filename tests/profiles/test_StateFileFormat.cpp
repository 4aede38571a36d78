// The bytes of the state file: what is written, and what any input reads as.

#include "profiles/StateFile.h"
#include "profiles/StateFormat.h"
#include "StateFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>

namespace vantorel {
namespace {

using test::ReadState;
using test::WriteState;
using namespace std::string_literals;

// Builds one profile whose members cover bytes a writer could mishandle: leading and trailing
// spaces, multibyte UTF-8, raw high bytes, an embedded NUL, an empty text, a lone tab, and
// carriage returns inside and at the end of texts. No member holds a line feed, so a round trip is
// expected to give it back unchanged.
CProfile FullProfile() {
    CProfile profile;
    profile.m_strName = "  Site with spaces  ";
    profile.m_strUrl = "http://example.org/?a=1&b=2";
    profile.m_strLinkTitle = "\xc3\x89t\xc3\xa9 \xe2\x80\x94 caf\xc3\xa9";
    // The s suffix makes a std::string that keeps the NUL and the bytes after it; a plain char
    // pointer would end the text at the NUL.
    profile.m_strDescription = "raw \x80\xff bytes and a NUL \0 inside"s;
    profile.m_strCategory = "";
    profile.m_strSubcategory = "\t";
    profile.m_strKeywords = "a,b, c ";
    profile.m_strEmail = "owner@example.org";
    profile.m_strFirstName = "carriage\rreturn";
    profile.m_strLastName = "ends in a return\r";
    // The sent set holds an empty name and a name ending in a carriage return; each must come back
    // as its own line.
    profile.m_sentDirectories = {"", " spaced ", "Zeta", "alpha", "\xc3\xa9", "cr at end\r"};
    return profile;
}

// The fifteen line feeds are one for the current profile name, one for the list count, ten for the
// profile's members, one for the sent count and one for each of the two names.
TEST(StateFileFormat, TheSiteExampleByteForByte) {
    CProfile site;
    site.m_strName = "Site";
    CProfileList list;
    list.AddProfile(site);
    // Beta is marked before Alpha but written after it, so matching the fixture also checks the
    // sorting.
    list.MarkSent("Site", "Beta");
    list.MarkSent("Site", "Alpha");

    const std::string bytes = WriteState("Site", list);
    EXPECT_EQ(bytes, test::kSiteExample);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 15);

    const auto read = ReadState(bytes);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.lastProfileName, "Site");
    EXPECT_EQ(read.profiles.Profiles(), list.Profiles());
}

TEST(StateFileFormat, EmptyListAndNoCurrentProfile) {
    // With no profiles the file is just an empty name line and a count line of 0.
    EXPECT_EQ(WriteState("", CProfileList()), "\n0\n");
    const auto read = ReadState("\n0\n");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.lastProfileName, "");
    EXPECT_TRUE(read.profiles.Profiles().empty());
}

// An empty profile between two full copies checks that empty members keep their lines and do not
// shift the next block.
TEST(StateFileFormat, RoundTripKeepsEveryByte) {
    CProfileList list;
    list.AddProfile(FullProfile());
    list.AddProfile(CProfile());
    list.AddProfile(FullProfile());

    const std::string bytes = WriteState("  Site with spaces  ", list);
    const auto read = ReadState(bytes);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.lastProfileName, "  Site with spaces  ");
    EXPECT_EQ(read.profiles.Profiles(), list.Profiles());
    // Writing what was read must give the same bytes, so the writer is deterministic and the
    // reader loses nothing.
    EXPECT_EQ(WriteState(read.lastProfileName, read.profiles), bytes);
}

TEST(StateFileFormat, SentNamesAreWrittenInAscendingByteOrder) {
    CProfile profile;
    CProfileList list;
    list.AddProfile(profile);
    // The marks go to the profile with the empty name, the only one in the list.
    for (const char* name : {"alpha", "Zeta", "Foo Bar", "Foo"}) {
        list.MarkSent("", name);
    }
    // Ascending byte order puts upper case before lower case ('Z' is 0x5A, 'a' is 0x61) and a
    // prefix before its longer forms, so Foo precedes Foo Bar.
    EXPECT_EQ(WriteState("", list), "\n1\n\n\n\n\n\n\n\n\n\n\n4\nFoo\nFoo Bar\nZeta\nalpha\n");
}

// Line feeds cannot be stored; a text ending in a carriage return is ended
// with CR LF so that it reads back whole.
TEST(StateFileFormat, LineBreaksInTextsReachingSave) {
    CProfile profile;
    profile.m_strName = "Two\nLines";
    profile.m_strUrl = "ends\r";
    profile.m_sentDirectories = {"a\nb"};
    CProfileList list;
    list.AddProfile(profile);

    const std::string bytes = WriteState("Two\nLines", list);
    // Each line feed in a text has become a space; the URL "ends\r" gets a second carriage return,
    // so the reader, which drops one CR before the LF, gives back "ends\r"; eight empty lines
    // follow for the remaining members.
    EXPECT_EQ(bytes, "Two Lines\n1\nTwo Lines\nends\r\r\n\n\n\n\n\n\n\n\n1\na b\n");
    const auto read = ReadState(bytes);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.lastProfileName, "Two Lines");
    ASSERT_EQ(read.profiles.Profiles().size(), 1u);
    EXPECT_EQ(read.profiles.Profiles()[0].m_strName, "Two Lines");
    EXPECT_EQ(read.profiles.Profiles()[0].m_strUrl, "ends\r");
    EXPECT_EQ(read.profiles.Profiles()[0].m_sentDirectories, (std::set<std::string>{"a b"}));
}

TEST(StateFileFormat, MarksOfEveryLengthAndLineEndReadWhole) {
    // Names of 0 to 19 bytes put the line feeds at every place in the eight
    // byte words the reader looks at; each kind of line end, and a last line
    // without one, must give back the names exactly.
    std::vector<std::string> names;
    for (std::size_t length = 0; length < 20; ++length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i) {
            // The starting letter shifts with the length, so names of different lengths also
            // differ in their letters.
            name += static_cast<char>('a' + (length + i) % 26);
        }
        // The two-digit prefix from 10 to 29 keeps the names distinct and, compared as text, in
        // ascending order.
        names.push_back(std::to_string(10 + length) + name); // distinct, in ascending order
    }
    // The shortest name becomes empty, so one mark is a bare line end; it still sorts first.
    names.front() = "";
    struct Case {
        const char* what;
        const char* lineEnd;
        bool lastLineOpen;
    } cases[] = {{"LF", "\n", false}, {"CR LF", "\r\n", false}, {"LF, last line open", "\n", true},
                 {"CR LF, last line open", "\r\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A profile named P, its nine empty members, then the sent count.
        std::string bytes = "P\n1\nP\n\n\n\n\n\n\n\n\n\n" + std::to_string(names.size()) + "\n";
        for (const std::string& name : names) {
            bytes += name + c.lineEnd;
        }
        if (c.lastLineOpen) {
            bytes.pop_back(); // the last line feed; a CR before it stays
        }
        const auto read = ReadState(bytes);
        ASSERT_TRUE(read.ok);
        ASSERT_EQ(read.profiles.Profiles().size(), 1u);
        const SentDirectories& sent = read.profiles.Profiles()[0].m_sentDirectories;
        std::vector<std::string> got(sent.begin(), sent.end());
        std::vector<std::string> expected = names;
        // With CR LF and no final LF, the last name ends in a CR that is not part of a line end,
        // so it stays in the name.
        if (c.lastLineOpen && std::string(c.lineEnd) == "\r\n") {
            expected.back() += "\r"; // a last line keeps all its bytes
        }
        // The set iterates in ascending byte order, so the expected names are sorted before
        // comparing.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

// ParseCount skips leading whitespace, takes one optional sign and the digits right after it,
// stops at the first other byte, gives 0 when no digit follows, and clamps values beyond long long
// to LLONG_MAX or LLONG_MIN.
TEST(StateFileFormat, CountsReadLikeAtoi) {
    const struct {
        const char* line;
        long long count;
    } cases[] = {
        {"3", 3},
        {" 3", 3},
        {"\t\v\f\r 3", 3},
        {"3abc", 3},
        {"+3", 3},
        {"007", 7},
        {"-1", -1},
        {"x", 0},
        {"", 0},
        {"- 3", 0},
        {"3 4", 3},
        {"--3", 0},
        {"2000000000", 2000000000LL},
        {"99999999999999999999", LLONG_MAX},
        {"-99999999999999999999", LLONG_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateformat::ParseCount(c.line), c.count) << '"' << c.line << '"';
    }
}

TEST(StateFileFormat, CountLinesOfTheListAndTheSentSets) {
    // A profile block is ten lines: the name P and nine empty members.
    const std::string block = "P\n\n\n\n\n\n\n\n\n\n";
    const struct {
        std::string countLine;
        std::size_t profiles;
    } listCases[] = {{" 3", 3}, {"3abc", 3}, {"-1", 0}, {"x", 0}, {"0", 0}};
    for (const auto& c : listCases) {
        // Three blocks always follow, each with a sent count of 0; only the list count decides how
        // many are read, and a negative or non-numeric count reads none.
        const auto read = ReadState("Site\n" + c.countLine + "\n" + block + "0\n" + block + "0\n" + block + "0\n");
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.profiles.Profiles().size(), c.profiles) << '"' << c.countLine << '"';
    }

    // The sent count "2x" reads as 2, taking B and A; the next block is named Ignored and its sent
    // count -5 reads no names; nothing follows it.
    const auto read = ReadState("\n2\n" + block + "2x\nB\nA\nIgnored" + block.substr(1) + "-5\n");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.profiles.Profiles().size(), 2u) << "a line -5 holds no names and starts nothing";
    EXPECT_EQ(read.profiles.Profiles()[0].m_sentDirectories, (std::set<std::string>{"A", "B"}));
    EXPECT_EQ(read.profiles.Profiles()[1].m_strName, "Ignored");
    EXPECT_TRUE(read.profiles.Profiles()[1].m_sentDirectories.empty());
}

TEST(StateFileFormat, WindowsLineEndsReadLikeOurs) {
    std::string crlf;
    for (const char* p = test::kSiteExample; *p != '\0'; ++p) {
        // Every line feed of the fixture becomes CR LF, as in a file saved with Windows line ends.
        crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    }
    const auto windows = ReadState(crlf);
    const auto ours = ReadState(test::kSiteExample);
    ASSERT_TRUE(windows.ok);
    EXPECT_EQ(windows.lastProfileName, "Site");
    EXPECT_EQ(windows.profiles.Profiles(), ours.profiles.Profiles());

    // Only a carriage return right before the line feed belongs to the line end.
    const auto mixed = ReadState("A\rB\r\n1\r\nx\ry\r\r\n\n\n\n\n\n\n\n\n\n1\nlast\r");
    ASSERT_TRUE(mixed.ok);
    EXPECT_EQ(mixed.lastProfileName, "A\rB");
    ASSERT_EQ(mixed.profiles.Profiles().size(), 1u);
    EXPECT_EQ(mixed.profiles.Profiles()[0].m_strName, "x\ry\r");
    EXPECT_EQ(mixed.profiles.Profiles()[0].m_sentDirectories, (std::set<std::string>{"last\r"}));
}

// A file that ends early keeps what it holds: a profile block that has begun
// is kept with its missing members empty; nothing new starts after the end.
TEST(StateFileFormat, FilesThatEndEarly) {
    const struct {
        const char* what;
        std::string bytes;
        std::string lastProfileName;
        std::vector<std::string> names;
        std::vector<std::size_t> sentCounts;
    } cases[] = {
        {"empty file", "", "", {}, {}},
        {"line 1 without its line feed", "Site", "Site", {}, {}},
        {"line 1 only", "Site\n", "Site", {}, {}},
        {"count but no blocks", "Site\n3\n", "Site", {}, {}},
        {"one of three blocks", "\n3\nA\n\n\n\n\n\n\n\n\n\n0\n", "", {"A"}, {0}},
        {"block cut after its name", "\n2\nA\n\n\n\n\n\n\n\n\n\n0\nB\n", "", {"A", "B"}, {0, 0}},
        {"block cut inside a member", "\n1\nA\nhttp://exa", "", {"A"}, {0}},
        {"sent set cut short", "\n1\nA\n\n\n\n\n\n\n\n\n\n3\nX\n", "", {"A"}, {1}},
        {"empty name kept when its line is there", "\n1\nA\n\n\n\n\n\n\n\n\n\n3\nX\n\n", "", {"A"}, {2}},
        {"huge list count", "\n2000000000\nA\n\n\n\n\n\n\n\n\n\n0\n", "", {"A"}, {0}},
        {"huge sent count", "\n1\nA\n\n\n\n\n\n\n\n\n\n2000000000\nX\nY\n", "", {"A"}, {2}},
        {"clamped count", "\n99999999999999999999999\nA\n", "", {"A"}, {0}},
    };
    // Of note among the cases: a sent set cut short keeps the one name X; an empty name counts
    // because its line end is there; huge counts read only what is present; the clamped count
    // reads block A with every member empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = ReadState(c.bytes);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.lastProfileName, c.lastProfileName);
        std::vector<std::string> names;
        read.profiles.GetProfileNames(names);
        EXPECT_EQ(names, c.names);
        std::vector<std::size_t> sentCounts;
        for (const CProfile& profile : read.profiles.Profiles()) {
            sentCounts.push_back(profile.m_sentDirectories.size());
        }
        EXPECT_EQ(sentCounts, c.sentCounts);
    }
    const auto cut = ReadState("\n1\nA\nhttp://exa");
    // The member cut mid-line keeps the bytes it has, and each later member stays empty.
    EXPECT_EQ(cut.profiles.Profiles()[0].m_strUrl, "http://exa");
    EXPECT_EQ(cut.profiles.Profiles()[0].m_strEmail, "");
}

TEST(StateFileFormat, WhatFollowsTheLastBlockIsIgnoredAndNamesAreSetMembers) {
    // The count 4 reads B, A, B and C; the set holds the repeated B once, and Garbage and 7 after
    // the only block are never read.
    const auto read = ReadState("\n1\nA\n\n\n\n\n\n\n\n\n\n4\nB\nA\nB\nC\nGarbage\n7\n");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.profiles.Profiles().size(), 1u);
    EXPECT_EQ(read.profiles.Profiles()[0].m_sentDirectories, (std::set<std::string>{"A", "B", "C"}));
}

TEST(StateFileFormat, LoadReplacesTheListButNotFromAFailedStream) {
    CProfileList list;
    list.AddProfile(CProfile());

    std::istringstream failed("1\nA\n");
    failed.setstate(std::ios::failbit);
    // A stream with failbit already set makes Load return false without touching the list.
    EXPECT_FALSE(list.Load(failed));
    EXPECT_EQ(list.Profiles().size(), 1u);

    // This input starts at the list count, with no name line, and replaces the one-profile list
    // with an empty one.
    std::istringstream in("0\n");
    EXPECT_TRUE(list.Load(in));
    EXPECT_TRUE(list.Profiles().empty());

    std::string name = "unchanged";
    failed.clear();
    // The stream is put back into a failed state for ReadStateStream, which must then leave the
    // name as it was.
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(ReadStateStream(failed, name, list));
    EXPECT_EQ(name, "unchanged");
}

TEST(StateFileFormat, SaveReportsAFailedStream) {
    std::ostringstream out;
    // With badbit set no write can succeed, and both save entry points must report that.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(CProfileList().Save(out));
    EXPECT_FALSE(WriteStateStream(out, "", CProfileList()));
}

} // namespace
} // namespace vantorel
