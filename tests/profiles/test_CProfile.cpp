/*
 * Tests CProfile records and the CProfileList that keeps them in the order added. Names are
 * compared exactly, case and spaces included, and may repeat; lookup, marking, removal and update
 * act on the first profile bearing a name, while IsSent checks every bearer. A profile's sent
 * directories are a std::set ordered by bytes.
 */
#include "profiles/CProfile.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

CProfile Profile(const std::string& name, std::initializer_list<std::string_view> sent = {}) {
    CProfile profile;
    profile.m_strName = name;
    profile.m_strUrl = "http://" + name + ".example/";
    profile.m_sentDirectories = sent;
    return profile;
}

std::vector<std::string> Names(const CProfileList& list) {
    // Seeded with a stray entry so the tests show GetProfileNames replaces the vector's contents
    // instead of appending to them.
    std::vector<std::string> names{"left over"};
    list.GetProfileNames(names);
    return names;
}

TEST(CProfile, SentSetIsOrderedByUnsignedBytes) {
    CProfile profile;
    for (const char* name : {"alpha", "Zeta", "Foo Bar", "\xc3\xa9t\xc3\xa9", "Foo"}) {
        profile.m_sentDirectories.insert(name);
    }
    const std::vector<std::string> order(profile.m_sentDirectories.begin(), profile.m_sentDirectories.end());
    // Bytes compare as unsigned: uppercase letters sort before lowercase, a name sorts before any
    // longer name it begins, and the name starting with a byte above 0x7F comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"Foo", "Foo Bar", "Zeta", "alpha", "\xc3\xa9t\xc3\xa9"}));
}

TEST(CProfileList, FindProfileCopiesTheFirstBearerOrLeavesTheRecord) {
    CProfileList list;
    list.AddProfile(Profile("Site", {"Alpha"}));
    list.AddProfile(Profile("Site", {"Beta"}));
    list.AddProfile(Profile(""));

    CProfile found;
    ASSERT_TRUE(list.FindProfile("Site", found));
    EXPECT_EQ(found.m_sentDirectories, (std::set<std::string>{"Alpha"}));

    CProfile untouched = Profile("Keep", {"Gamma"});
    // A failed lookup leaves the passed record as it was, here after a case difference and a
    // trailing space.
    EXPECT_FALSE(list.FindProfile("site", untouched));
    EXPECT_FALSE(list.FindProfile("Site ", untouched));
    EXPECT_TRUE(untouched == Profile("Keep", {"Gamma"}));

    // The empty name is an ordinary name that can be found.
    ASSERT_TRUE(list.FindProfile("", found));
    EXPECT_EQ(found.m_strUrl, "http://.example/");
}

TEST(CProfileList, DuplicateNamesMarkTheFirstButIsSentAsksEvery) {
    CProfileList list;
    list.AddProfile(Profile("Site"));
    list.AddProfile(Profile("Site", {"Beta"}));
    list.AddProfile(Profile("site", {"Gamma"}));

    // Only the first Site gets Alpha; the second keeps just Beta.
    EXPECT_TRUE(list.MarkSent("Site", "Alpha"));
    EXPECT_EQ(list.Profiles()[0].m_sentDirectories, (std::set<std::string>{"Alpha"}));
    EXPECT_EQ(list.Profiles()[1].m_sentDirectories, (std::set<std::string>{"Beta"}));

    EXPECT_TRUE(list.IsSent("Site", "Alpha"));
    EXPECT_TRUE(list.IsSent("Site", "Beta"));
    // Gamma was marked on "site", a different name.
    EXPECT_FALSE(list.IsSent("Site", "Gamma")) << "names differ in case";
    EXPECT_FALSE(list.IsSent("Site", "alpha"));
    EXPECT_TRUE(list.IsSent("site", "Gamma"));
    EXPECT_FALSE(list.IsSent("Nobody", "Alpha"));
}

TEST(CProfileList, MarkSentResults) {
    CProfileList list;
    list.AddProfile(Profile("Site", {"Alpha"}));
    const CProfileList before = list;

    // Marking a directory that is already marked returns true and changes nothing.
    EXPECT_TRUE(list.MarkSent("Site", "Alpha")) << "already marked is still a success";
    EXPECT_EQ(list.Profiles(), before.Profiles());

    EXPECT_FALSE(list.MarkSent("Nobody", "Beta"));
    EXPECT_EQ(list.Profiles(), before.Profiles());

    // The state file holds one name per line: a name with a line feed is refused.
    EXPECT_FALSE(list.MarkSent("Site", "Two\nLines"));
    EXPECT_FALSE(list.MarkSent("Site", "\n"));
    EXPECT_EQ(list.Profiles(), before.Profiles());

    // A carriage return can be stored, so it is accepted.
    EXPECT_TRUE(list.MarkSent("Site", "Return\r"));
    EXPECT_TRUE(list.IsSent("Site", "Return\r"));
    // The empty directory name holds no line feed and is accepted.
    EXPECT_TRUE(list.MarkSent("Site", ""));
    EXPECT_TRUE(list.IsSent("Site", ""));
}

TEST(CProfileList, GetProfileNamesReplacesTheSequenceInListOrder) {
    CProfileList list;
    EXPECT_TRUE(Names(list).empty());
    for (const char* name : {"Zeta", "Site", "", "Site"}) {
        list.AddProfile(Profile(name));
    }
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Zeta", "Site", "", "Site"}));
}

TEST(CProfileList, AddProfileAppendsACopy) {
    CProfileList list;
    CProfile profile = Profile("Site");
    list.AddProfile(profile);
    profile.m_strUrl = "changed";
    list.AddProfile(profile);
    EXPECT_EQ(list.Profiles()[0].m_strUrl, "http://Site.example/");
    EXPECT_EQ(list.Profiles()[1].m_strUrl, "changed");
}

TEST(CProfileList, RemoveProfileTakesTheFirstBearer) {
    CProfileList list;
    for (const char* name : {"A", "B", "A", "C"}) {
        list.AddProfile(Profile(name));
    }
    list.MarkSent("A", "first");

    list.RemoveProfile("A");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "A", "C"}));
    // The remaining A is the second one, which never had "first".
    EXPECT_FALSE(list.IsSent("A", "first")) << "the first A went, not the second";

    list.RemoveProfile("B");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C"}));
    list.RemoveProfile("Nobody");
    // Removing an unknown or differently cased name does nothing.
    list.RemoveProfile("c");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C"}));
}

TEST(CProfileList, UpdateProfileKeepsSentSetAndPositionUnderANewName) {
    CProfileList list;
    list.AddProfile(Profile("A"));
    list.AddProfile(Profile("Site", {"Alpha", "Beta"}));
    list.AddProfile(Profile("Site", {"Gamma"}));

    CProfile values = Profile("Renamed", {"Ignored"});
    values.m_strEmail = "owner@example.org";
    values.m_strLastName = " Spaced ";
    // The first Site takes every field of values, its name included, but keeps its own sent set
    // and its place; the Ignored entry in values is dropped and the second Site is untouched.
    list.UpdateProfile("Site", values);

    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "Renamed", "Site"}));
    const CProfile& updated = list.Profiles()[1];
    EXPECT_EQ(updated.m_strUrl, "http://Renamed.example/");
    EXPECT_EQ(updated.m_strEmail, "owner@example.org");
    // Spaces are stored as given, not trimmed.
    EXPECT_EQ(updated.m_strLastName, " Spaced ");
    EXPECT_EQ(updated.m_sentDirectories, (std::set<std::string>{"Alpha", "Beta"}));
    EXPECT_TRUE(list.IsSent("Renamed", "Alpha"));
    EXPECT_EQ(list.Profiles()[2].m_sentDirectories, (std::set<std::string>{"Gamma"}));

    const CProfileList before = list;
    // An unknown name leaves the list unchanged.
    list.UpdateProfile("Nobody", values);
    EXPECT_EQ(list.Profiles(), before.Profiles());
}

} // namespace
} // namespace vantorel
