// profiles.ini: the key file beside the state file that holds what a profile
// has beyond its ten texts. From memory for the rules, through real files for
// the keeper (the damaged-file rule, the mode, nothing written when nothing is
// needed).

#include "profiles/ProfilesIni.h"
#include "profiles/StateFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace vantorel::test {
namespace {

// Covers profiles.ini and the files around it. ProfilesIni parses the key file, Apply copies each
// group's extras onto the profile named in it, Update writes the list's extras back, and Bytes
// gives the text. The first group naming a profile wins. Keys and groups it does not use are
// written back as they were read, and a group is added, renamed or dropped as its profile is.
// ProfilesIniKeeper does the reading and writing on disk: after a damaged read it refuses every
// write, it leaves the file private (0600), and it makes no file while no profile has extras. The
// last tests show that the state file ignores extras, and they check how custom fields are read
// from "name=value" lines.
CProfile Named(const std::string& name) {
    CProfile profile;
    profile.m_strName = name;
    return profile;
}

// The profiles are added in the order given, with nothing set but the name.
CProfileList ListOf(const std::vector<std::string>& names) {
    CProfileList list;
    for (const std::string& name : names) {
        list.AddProfile(Named(name));
    }
    return list;
}

// The arguments are taken by value and moved into the four lists. The group is left empty.
ProfileExtras Extras(std::vector<std::string> titles, std::vector<std::string> descriptions,
                     std::vector<std::string> skip, std::vector<CustomField> fields) {
    ProfileExtras extras;
    extras.titleVariants = std::move(titles);
    extras.descriptionVariants = std::move(descriptions);
    extras.skip = std::move(skip);
    extras.fields = std::move(fields);
    return extras;
}

// Writes the list's extras and reads them back into a list of the same names.
CProfileList RoundTrip(CProfileList& written) {
    ProfilesIni out;
    out.Update(written);
    ProfilesIni in;
    std::string error;
    // On failure, the parse error and the whole file are printed.
    EXPECT_TRUE(in.Parse(out.Bytes(), error)) << error << "\n" << out.Bytes();
    CProfileList read;
    for (const CProfile& profile : written.Profiles()) {
        read.AddProfile(Named(profile.m_strName));
    }
    in.Apply(read);
    return read;
}

TEST(ProfilesIni, OddNamesAndValuesComeBackExactly) {
    struct Case {
        const char* what;
        std::string name;
        ProfileExtras extras;
    };
    const std::vector<Case> cases = {
        {"plain", "Site", Extras({"Second title", "Short"}, {"Another description"}, {"Alpha Links", "Zeta & Co"},
                                 {{"phone", "+1 555 0100"}, {"city", "Springfield"}})},
        {"separators inside items", "A;B", Extras({"one;two", "back\\slash", "\\;"}, {";"}, {"x;", ";y"}, {})},
        {"key file syntax in the name", "[group] = #not a comment", Extras({"=", "[x]"}, {}, {"#", "a=b"}, {})},
        {"spaces at the ends", "  padded  ", Extras({" lead", "trail "}, {"  "}, {" "}, {{"street", "  1 Main St "}})},
        {"line breaks and tabs", "tab\there", Extras({"two\nlines"}, {"cr\rlf\r\n"}, {}, {{"hours", "9-5\n\tSat 10-2"}})},
        {"non-ASCII", "Café Ünïcödé ✓", Extras({"Titre très long"}, {"説明"}, {"Répertoire"}, {{"country", "Österreich"}})},
        {"empty items", "Empty", Extras({"", "x"}, {""}, {}, {{"fax", ""}})},
        {"field names", "Fields", Extras({}, {}, {}, {{"a", "1"}, {"post-code", "2"}, {"9", "3"}, {"z-", "4"}})},
    };
    for (const Case& c : cases) {
        // "Other" comes first, so index 1 is the case under test, and index 0 checks that no
        // extras leak onto a neighbour.
        CProfileList written = ListOf({"Other", c.name});
        ASSERT_TRUE(written.SetExtras(c.name, c.extras));
        const CProfileList read = RoundTrip(written);
        const ProfileExtras& back = read.Profiles()[1].Extras();
        EXPECT_EQ(back.titleVariants, c.extras.titleVariants) << c.what;
        EXPECT_EQ(back.descriptionVariants, c.extras.descriptionVariants) << c.what;
        EXPECT_EQ(back.skip, c.extras.skip) << c.what;
        EXPECT_EQ(back.fields, c.extras.fields) << c.what;
        // The cases set no group. Update assigns one, so this only checks that the group is not
        // empty.
        EXPECT_FALSE(back.group.empty()) << c.what;
        EXPECT_EQ(read.Profiles()[0].Extras(), ProfileExtras()) << c.what;
    }
}

TEST(ProfilesIni, TheFirstGroupNamingAProfileCountsAndTheOthersAreKeptAsTheyAre) {
    // The comment, the unknown key "notes", the upper-case "field-Phone" (not a field name) and
    // the groups "client-2" and "nobody" all have to survive unused. A trailing ";" ends the last
    // variant.
    const std::string file = "# the user's own comment\n"
                             "\n"
                             "[client-1]\n"
                             "name=Site\n"
                             "title-variants=Second title;Short;\n"
                             "field-phone=+1 555 0100\n"
                             "field-Phone=ignored: not a field name\n"
                             "notes=kept\n"
                             "\n"
                             "[client-2]\n"
                             "name=Site\n"
                             "title-variants=Never used\n"
                             "\n"
                             "[nobody]\n"
                             "name=Gone long ago\n"
                             "skip=Alpha\n";
    ProfilesIni ini;
    std::string error;
    ASSERT_TRUE(ini.Parse(file, error)) << error;
    CProfileList profiles = ListOf({"Site", "Site", "Other"});
    ini.Apply(profiles);
    const ProfileExtras& first = profiles.Profiles()[0].Extras();
    EXPECT_EQ(first.group, "client-1");
    EXPECT_EQ(first.titleVariants, (std::vector<std::string>{"Second title", "Short"}));
    EXPECT_EQ(first.fields, (std::vector<CustomField>{{"phone", "+1 555 0100"}}));
    // The second profile named Site cannot be reached by name: it has none.
    EXPECT_EQ(profiles.Profiles()[1].Extras(), ProfileExtras());
    EXPECT_EQ(profiles.Profiles()[2].Extras(), ProfileExtras());

    // Nothing changed: the file is written back as it was read.
    ini.Update(profiles);
    // Nothing changed, so the output must match the input byte for byte, blank lines and comment
    // included.
    EXPECT_EQ(ini.Bytes(), file);
}

TEST(ProfilesIni, ARenamedProfileTakesItsGroupAlongAndARemovedOneLosesIt) {
    const std::string file = "[client-1]\nname=Site\nfield-city=Springfield\nnotes=mine\n\n"
                             "[client-2]\nname=Shop\nskip=Alpha;\n\n"
                             "[stray]\nname=Nobody\nfield-city=Nowhere\n";
    ProfilesIni ini;
    std::string error;
    ASSERT_TRUE(ini.Parse(file, error)) << error;
    CProfileList profiles = ListOf({"Site", "Shop"});
    ini.Apply(profiles);

    // What the Profile Manager does: UpdateProfile with a new name, RemoveProfile.
    CProfile renamed = profiles.Profiles()[0];
    renamed.m_strName = "Site Renamed";
    // UpdateProfile is given the old name. The group follows the profile, so only its name= line
    // changes, and "notes=mine" stays.
    profiles.UpdateProfile("Site", renamed);
    // The removed profile's group goes with every key in it, while the unclaimed "stray" group
    // stays.
    profiles.RemoveProfile("Shop");
    ini.Update(profiles);
    EXPECT_EQ(ini.Bytes(), "[client-1]\nname=Site Renamed\nfield-city=Springfield\nnotes=mine\n\n"
                           "[stray]\nname=Nobody\nfield-city=Nowhere\n");

    // A new profile with extras gets a group of its own; one without gets none.
    CProfile added = Named("New");
    added.SetExtras(Extras({}, {}, {}, {{"phone", "1"}}));
    profiles.AddProfile(added);
    profiles.AddProfile(Named("Bare"));
    ini.Update(profiles);
    // A new group takes the name "profile-1" and is appended after a blank line. "Bare" has no
    // extras, so it gets no group.
    EXPECT_EQ(profiles.Profiles()[1].Extras().group, "profile-1");
    EXPECT_EQ(ini.Bytes(), "[client-1]\nname=Site Renamed\nfield-city=Springfield\nnotes=mine\n\n"
                           "[stray]\nname=Nobody\nfield-city=Nowhere\n\n"
                           "[profile-1]\nname=New\nfield-phone=1\n");

    // Extras taken away entirely: a group with nothing else in it goes.
    profiles.SetExtras("New", ProfileExtras{"profile-1", {}, {}, {}, {}});
    ini.Update(profiles);
    EXPECT_EQ(profiles.Profiles()[1].Extras(), ProfileExtras());
    EXPECT_EQ(ini.Bytes().find("profile-1"), std::string::npos);
}

TEST(ProfilesIni, AProfileHiddenBehindAnotherOfTheSameNameKeepsItsGroupAsItIs) {
    const std::string file = "[a]\nname=Site\nfield-city=A\n\n[b]\nname=Shop\nfield-city=B\n";
    ProfilesIni ini;
    std::string error;
    ASSERT_TRUE(ini.Parse(file, error)) << error;
    CProfileList profiles = ListOf({"Site", "Shop"});
    ini.Apply(profiles);
    // Shop renamed to Site: the first Site hides it, and nothing reaches it by name.
    CProfile renamed = profiles.Profiles()[1];
    renamed.m_strName = "Site";
    profiles.UpdateProfile("Shop", renamed);
    ini.Update(profiles);
    // "Shop" renamed "Site" is hidden by the first "Site", so its group "b" keeps "name=Shop" and
    // the file is unchanged.
    EXPECT_EQ(ini.Bytes(), file);
}

TEST(ProfilesIni, DamagedFilesAreRefusedWithAReason) {
    const std::vector<std::string> damaged = {
        "name=Site\n",                             // a key before any group
        "[client\nname=Site\n",                    // an unclosed group
        "[client]\nname\n",                        // a line that is neither
        std::string("[client]\nname=S\xff\n"),     // not UTF-8
        std::string("[client]\nname=S\0x\n", 17), // a NUL
    };
    // Each input must be refused and must come with a reason.
    for (const std::string& bytes : damaged) {
        ProfilesIni ini;
        std::string error;
        EXPECT_FALSE(ini.Parse(bytes, error)) << bytes;
        EXPECT_FALSE(error.empty()) << bytes;
    }
}

class ProfilesIniFile : public ::testing::Test {
protected:
    std::filesystem::path Ini() const { return m_folder / "profiles.ini"; }
    static unsigned Mode(const std::filesystem::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        // Only the permission bits are kept; the file-type bits are masked off.
        return status.st_mode & 07777;
    }
    TempDir m_folder;
};

TEST_F(ProfilesIniFile, ADamagedFileIsReportedLeftAsItIsAndNeverWritten) {
    const std::string bytes = "[client-1]\nname=Site\nfield-phone=1\n[broken\n";
    WriteFileBytes(Ini(), bytes);
    ProfilesIniKeeper keeper(Ini());
    CProfileList profiles = ListOf({"Site"});
    std::string error;
    // The reason names the file's path. The read sets no extras, not even the ones in the intact
    // first group.
    EXPECT_FALSE(keeper.Read(profiles, error));
    EXPECT_NE(error.find(Ini().string()), std::string::npos) << error;
    EXPECT_TRUE(keeper.WritesRefused());
    EXPECT_EQ(profiles.Profiles()[0].Extras(), ProfileExtras());

    profiles.SetExtras("Site", Extras({"A title"}, {}, {}, {}));
    // Once the read has failed, writing stays refused and the damaged bytes on disk are left
    // exactly as they were.
    EXPECT_FALSE(keeper.Write(profiles, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(Ini()), bytes);
}

TEST_F(ProfilesIniFile, NoFileIsMadeWhileNoProfileHasExtrasAndANewOneIsPrivate) {
    ProfilesIniKeeper keeper(Ini());
    CProfileList profiles = ListOf({"Site", "Shop"});
    std::string error;
    // A missing file reads as false with an empty error, and it does not stop later writes.
    EXPECT_FALSE(keeper.Read(profiles, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(keeper.WritesRefused());
    EXPECT_TRUE(keeper.Write(profiles, error)) << error;
    // No profile has extras yet, so Write succeeds without creating the file.
    EXPECT_FALSE(std::filesystem::exists(Ini()));

    profiles.SetExtras("Shop", Extras({}, {}, {"Alpha"}, {}));
    EXPECT_TRUE(keeper.Write(profiles, error)) << error;
    EXPECT_EQ(ReadFileBytes(Ini()), "[profile-1]\nname=Shop\nskip=Alpha;\n");
    EXPECT_EQ(Mode(Ini()), 0600u);

    // A file the user wrote with other permissions is made private too.
    ASSERT_EQ(::chmod(Ini().c_str(), 0644), 0);
    ProfilesIniKeeper again(Ini());
    CProfileList reread = ListOf({"Site", "Shop"});
    EXPECT_TRUE(again.Read(reread, error)) << error;
    EXPECT_EQ(reread.Profiles()[1].Extras().skip, std::vector<std::string>{"Alpha"});
    reread.SetExtras("Site", Extras({"T2"}, {}, {}, {}));
    EXPECT_TRUE(again.Write(reread, error)) << error;
    EXPECT_EQ(Mode(Ini()), 0600u);
    // The second keeper keeps "profile-1" for Shop, and Site's new group is numbered "profile-2"
    // and appended after it.
    EXPECT_EQ(ReadFileBytes(Ini()), "[profile-1]\nname=Shop\nskip=Alpha;\n\n[profile-2]\nname=Site\ntitle-variants=T2;\n");
}

TEST_F(ProfilesIniFile, TheStateFileKeepsItsBytesWhateverTheExtras) {
    CProfileList profiles = ListOf({"Site", "Shop"});
    CProfile site;
    profiles.FindProfile("Site", site);
    site.m_strUrl = "http://site.example/";
    profiles.UpdateProfile("Site", site);
    // The two directories are marked Beta first, yet the file lists Alpha before Beta.
    profiles.MarkSent("Site", "Beta");
    profiles.MarkSent("Site", "Alpha");
    std::string error;
    const std::filesystem::path plain = m_folder / "plain.dat";
    ASSERT_TRUE(WriteStateFile(plain, "Site", profiles, error)) << error;

    profiles.SetExtras("Site", Extras({"Other title"}, {"Other description"}, {"Gamma"}, {{"phone", "1"}}));
    const std::filesystem::path withExtras = m_folder / "extras.dat";
    ASSERT_TRUE(WriteStateFile(withExtras, "Site", profiles, error)) << error;
    EXPECT_EQ(ReadFileBytes(withExtras), ReadFileBytes(plain));
    // The file is laid out as the chosen name and the profile count, then for each profile its ten
    // texts, its sent count and its sent names. Site: name, URL and eight empty texts, then "2",
    // "Alpha", "Beta". Shop: name, nine empty texts, "0". None of the extras appear.
    EXPECT_EQ(ReadFileBytes(plain), "Site\n2\nSite\nhttp://site.example/\n\n\n\n\n\n\n\n\n2\nAlpha\nBeta\n"
                                    "Shop\n\n\n\n\n\n\n\n\n\n0\n");
}

} // namespace
} // namespace vantorel::test

namespace vantorel::test {
namespace {

// The custom fields as the Profile Data dialog edits them: one "name=value" a line.
struct FieldLinesCase {
    const char* name;
    std::string text;
    bool ok;
    // fields is compared only when ok, and problem only when not.
    std::vector<CustomField> fields; // when ok
    std::string problem;             // when not
};

class CustomFieldLinesTest : public ::testing::TestWithParam<FieldLinesCase> {};

TEST_P(CustomFieldLinesTest, ReadsTheLinesOrSaysWhichOneIsWrong) {
    const FieldLinesCase& c = GetParam();
    // The output starts prefilled, which proves a failure leaves it as it was and a success
    // replaces it rather than appending.
    const std::vector<CustomField> before = {{"kept", "as it was"}};
    std::vector<CustomField> fields = before;
    std::string problem;
    EXPECT_EQ(ParseCustomFieldLines(c.text, fields, problem), c.ok);
    if (c.ok) {
        EXPECT_EQ(fields, c.fields);
        EXPECT_TRUE(problem.empty());
        // What is read is written back as one line each, and reads the same.
        std::vector<CustomField> again;
        // FormatCustomFieldLines must produce text that parses back to the same fields.
        ASSERT_TRUE(ParseCustomFieldLines(FormatCustomFieldLines(fields), again, problem));
        EXPECT_EQ(again, fields);
    } else {
        EXPECT_EQ(fields, before);
        EXPECT_EQ(problem, c.problem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CustomFieldLinesTest,
    ::testing::Values(
        FieldLinesCase{"Empty", "", true, {}, ""},
        FieldLinesCase{"BlankLinesOnly", "\n  \n\t\n", true, {}, ""},
        FieldLinesCase{"InOrderTrimmed",
                       "phone=+1 555 0100\n  city = Springfield \r\n\npost-code=12345",
                       true,
                       {{"phone", "+1 555 0100"}, {"city", "Springfield"}, {"post-code", "12345"}},
                       ""},
        FieldLinesCase{"ValueKeepsLaterEquals", "query=a=b;c\\d\n", true, {{"query", "a=b;c\\d"}}, ""},
        FieldLinesCase{"EmptyValue", "fax=\n", true, {{"fax", ""}}, ""},
        FieldLinesCase{"NoEquals", "phone=1\ncity Springfield\n", false, {},
                       "Custom fields, line 2: write the field as name=value."},
        FieldLinesCase{"UpperCaseName", "Phone=1\n", false, {},
                       "Custom fields, line 1: \"Phone\" is not a field name. A name is made of lower-case letters, "
                       "digits and -."},
        FieldLinesCase{"EmptyName", "\n=1\n", false, {},
                       "Custom fields, line 2: \"\" is not a field name. A name is made of lower-case letters, "
                       "digits and -."},
        FieldLinesCase{"NameTwice", "city=A\nphone=1\ncity=B\n", false, {},
                       "Custom fields, line 3: the field \"city\" is already given above."}),
    [](const ::testing::TestParamInfo<FieldLinesCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantorel::test
