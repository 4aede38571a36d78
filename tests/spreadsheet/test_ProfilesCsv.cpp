// Profiles from a spreadsheet: reading CSV, applying it to the list, writing
// it back, and the whole import on real files.

#include "profiles/ProfilesIni.h"
#include "support/ProjectPaths.h"
#include "profiles/StateFile.h"
#include "spreadsheet/ProfilesCsv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantorel::test {
namespace {

// The ten standard columns, in the order the export writes them ahead of any extra columns.
const std::string kHeader = "name,url,title,description,category,subcategory,keywords,email,first name,last name";

TEST(ProfilesCsv, ReadsQuotesLineEndsAndAByteOrderMark) {
    // what names the case in failure output, and names lists the expected profile names in row
    // order.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
        std::string description; // of the last profile
    };
    // Header names match whatever their case and surrounding spaces. On reading, one leading
    // apostrophe before = or - is taken off as the export's guard, so ''=Site gives '=Site. An
    // apostrophe before other text, as in 'quoted', stays.
    const std::vector<Case> cases = {
        {"LF", kHeader + "\nSite,http://s/,T,D,,,,,,\n", {"Site"}, "D"},
        {"CR LF", kHeader + "\r\nSite,http://s/,T,D,,,,,,\r\nShop,,,E,,,,,,\r\n", {"Site", "Shop"}, "E"},
        {"no line end at the end", kHeader + "\nSite,,,D,,,,,,", {"Site"}, "D"},
        {"a byte order mark", "\xEF\xBB\xBF" + kHeader + "\nSite,,,D,,,,,,\n", {"Site"}, "D"},
        {"quotes, commas and doubled quotes", kHeader + "\n\"Site, Inc.\",,,\"say \"\"hi\"\"\",,,,,,\n",
         {"Site, Inc."}, "say \"hi\""},
        {"an empty line is no row", kHeader + "\n\nSite,,,D,,,,,,\n\n", {"Site"}, "D"},
        {"header case and spaces", "NAME, Description \nSite,D\n", {"Site"}, "D"},
        {"the export's formula guard", "name,description\n'=Site,'-D\n", {"=Site"}, "-D"},
        {"an apostrophe of one's own", "name,description\nSite,'quoted'\n", {"Site"}, "'quoted'"},
        {"a guarded apostrophe of one's own", "name,description\n''=Site,''-D\n", {"'=Site"}, "'-D"},
        {"UTF-8 text", "name,description\nCafé,Ünïcödé ✓\n", {"Café"}, "Ünïcödé ✓"},
    };
    for (const Case& c : cases) {
        const ProfilesCsv csv = ParseProfilesCsv(c.bytes);
        // gtest evaluates the streamed message only when the assertion fails, so problems[0] is
        // read only when it exists.
        ASSERT_TRUE(csv.problems.empty()) << c.what << ": " << csv.problems[0].line << " " << csv.problems[0].reason;
        std::vector<std::string> names;
        for (const CProfile& profile : csv.profiles) {
            names.push_back(profile.m_strName);
        }
        EXPECT_EQ(names, c.names) << c.what;
        // back() on an empty vector would be undefined, so the fatal assertion comes first.
        ASSERT_FALSE(csv.profiles.empty());
        EXPECT_EQ(csv.profiles.back().m_strDescription, c.description) << c.what;
    }
}

TEST(ProfilesCsv, VariantsAndCustomFields) {
    // Variant cells are split at '|' and the empty pieces dropped, so "Second|Short||" gives two
    // variants. A quoted cell may hold a comma, and "Title Variants" matches because case is
    // ignored.
    const std::string bytes = "name,title,Title Variants,description variants,field-phone,field-post-code\r\n"
                              "Site,Own,Second|Short||,\"Another, longer|Third\",+1 555 0100,\r\n";
    const ProfilesCsv csv = ParseProfilesCsv(bytes);
    ASSERT_TRUE(csv.problems.empty()) << csv.problems[0].reason;
    ASSERT_EQ(csv.profiles.size(), 1u);
    const ProfileExtras& extras = csv.profiles[0].Extras();
    EXPECT_EQ(extras.titleVariants, (std::vector<std::string>{"Second", "Short"}));
    EXPECT_EQ(extras.descriptionVariants, (std::vector<std::string>{"Another, longer", "Third"}));
    // An empty cell is no field.
    EXPECT_EQ(extras.fields, (std::vector<CustomField>{{"phone", "+1 555 0100"}}));
    // fieldColumns lists every field- column in header order. post-code is included even though
    // its only cell is empty.
    EXPECT_EQ(csv.fieldColumns, (std::vector<std::string>{"phone", "post-code"}));
    EXPECT_TRUE(csv.hasTitleVariants);
    EXPECT_TRUE(csv.hasDescriptionVariants);
}

TEST(ProfilesCsv, BadRowsAreReportedWithTheirLines) {
    using namespace std::string_literals;
    const std::string kMalformed = "a quote inside a field that is not quoted, or text after a closing quote";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<CsvProblem> expected;
    };
    const std::vector<Case> cases = {
        {"empty file", "", {{1, "the file is empty: it needs a header row"}}},
        {"no name column", "url,title\nx,y\n", {{1, "there is no \"name\" column"}}},
        {"unknown column", "name,phone\nSite,1\n", {{1, "unknown column \"phone\""}}},
        {"bad field name", "name,field-ph_one\nSite,1\n", {{1, "unknown column \"field-ph_one\""}}},
        {"empty field name", "name,field-\nSite,1\n", {{1, "unknown column \"field-\""}}},
        {"column twice", "name,url,URL\nSite,a,b\n", {{1, "the column \"url\" appears twice"}}},
        {"too few fields", "name,url\nSite\nShop,x,y\n",
         {{2, "the row has 1 fields where the header has 2"}, {3, "the row has 3 fields where the header has 2"}}},
        {"empty name", "name,url\n,http://x/\n", {{2, "the name is empty"}}},
        {"a name twice", "name,url\nSite,a\nOther,b\nSite,c\n", {{4, "the name \"Site\" was given on line 2 already"}}},
        {"a line break in a text", "name,title\n\"Site\",\"two\nlines\"\nNext,x\n",
         {{2, "the title holds a line break, which the state file cannot keep"}}},
        {"unclosed quote", "name,title\nSite,x\nShop,\"open\n\n", {{3, "a quoted field is not closed"}}},
        {"text after a quote", "name,title\nSite,\"x\"y\n", {{2, kMalformed}}},
        {"a stray quote", "name,title\nSite,x\"y\n", {{2, kMalformed}}},
        {"not UTF-8", "name,title\nSite,ok\nCaf\xE9,x\n", {{3, "the text is not UTF-8"}}},
        {"a NUL byte in a text", "name,title\nSite,x\0y\n"s,
         {{2, "the title holds a NUL byte"}}},
        {"a NUL byte in a custom field and in variants",
         "name,title variants,field-phone\nSite,a|b,1\nShop,a\0|b,2\0\n"s,
         {{3, "the title variants holds a NUL byte"}, {3, "the field-phone holds a NUL byte"}}},
        {"a NUL byte in a name", "name,url\nSi\0te,x\n"s, {{2, "the name holds a NUL byte"}}},
        {"a line counted inside quotes", "name,description variants\nSite,\"a\nb\"\nShop\n",
         {{4, "the row has 1 fields where the header has 2"}}},
    };
    for (const Case& c : cases) {
        const ProfilesCsv csv = ParseProfilesCsv(c.bytes);
        // Whole vectors are compared, so the order and number of problems count as well as their
        // text.
        EXPECT_EQ(csv.problems, c.expected) << c.what << ": "
                                            << (csv.problems.empty() ? "" : std::to_string(csv.problems[0].line) +
                                                                                " " + csv.problems[0].reason);
    }
}

TEST(ProfilesCsv, AnExistingNameIsUpdatedInPlaceOrSkippedNeverDoubled) {
    CProfileList list;
    CProfile site;
    site.m_strName = "Site";
    site.m_strUrl = "http://old/";
    site.m_strEmail = "kept@example.org";
    site.m_sentDirectories = {"Alpha"};
    ProfileExtras extras;
    extras.skip = {"Beta"};
    extras.fields = {{"city", "Springfield"}, {"phone", "1"}};
    site.SetExtras(extras);
    list.AddProfile(site);
    // Site is already in the list: the CSV changes its url, replaces its title variants, empties
    // its phone and adds fax. New is not in the list.
    const ProfilesCsv csv =
        ParseProfilesCsv("name,url,title variants,field-phone,field-fax\nSite,http://new/,T2|T3,,99\nNew,http://n/,,,\n");
    ASSERT_TRUE(csv.problems.empty());

    // A copy, so each way of applying starts from the same list.
    CProfileList skipping = list;
    // With false, an existing name is left alone and listed as skipped, and only New is added.
    const ProfilesImportOutcome kept = ApplyProfilesCsv(csv, skipping, false);
    EXPECT_EQ(kept.added, std::vector<std::string>{"New"});
    EXPECT_EQ(kept.skipped, std::vector<std::string>{"Site"});
    EXPECT_EQ(skipping.Profiles()[0], list.Profiles()[0]);

    // With true, Site is updated at index 0 rather than added again, so the list holds two
    // profiles. fax goes after the kept city.
    const ProfilesImportOutcome replaced = ApplyProfilesCsv(csv, list, true);
    EXPECT_EQ(replaced.updated, std::vector<std::string>{"Site"});
    ASSERT_EQ(list.Profiles().size(), 2u);
    const CProfile& updated = list.Profiles()[0];
    EXPECT_EQ(updated.m_strUrl, "http://new/");
    EXPECT_EQ(updated.m_strEmail, "kept@example.org"); // no column: kept
    EXPECT_EQ(updated.m_sentDirectories, (SentDirectories{"Alpha"}));
    EXPECT_EQ(updated.Extras().skip, std::vector<std::string>{"Beta"});
    EXPECT_EQ(updated.Extras().titleVariants, (std::vector<std::string>{"T2", "T3"}));
    // An empty phone cell takes the field away; a field without a column stays.
    EXPECT_EQ(updated.Extras().fields, (std::vector<CustomField>{{"city", "Springfield"}, {"fax", "99"}}));
}

// Site's values need quoting (a comma and quotes), a newline inside a variant, and leading =, - or
// apostrophes that the export guards. All of them must read back equal.
TEST(ProfilesCsv, TheExportReadsBackAsTheSameProfiles) {
    CProfileList list;
    CProfile site;
    site.m_strName = "Site, \"Inc.\"";
    site.m_strUrl = "http://s/";
    site.m_strDescription = "-starts like a formula";
    site.m_strLastName = "=SUM(A1)";
    // A user's own leading apostrophe, before what the guard guards and not.
    site.m_strLinkTitle = "'=Quoted'";
    site.m_strKeywords = "'Tis the season";
    site.m_strEmail = "''two";
    ProfileExtras extras;
    extras.titleVariants = {"Second", "Short"};
    extras.descriptionVariants = {"Multi\nline"};
    extras.fields = {{"phone", "+1 555 0100"}};
    site.SetExtras(extras);
    list.AddProfile(site);
    CProfile shop;
    shop.m_strName = "Shop";
    ProfileExtras shopExtras;
    shopExtras.fields = {{"city", "Springfield"}};
    shop.SetExtras(shopExtras);
    list.AddProfile(shop);

    // Receives the names of profiles that the CSV cannot carry unchanged.
    std::vector<std::string> ambiguous;
    const std::string csv = FormatProfilesCsv(list, &ambiguous);
    EXPECT_TRUE(ambiguous.empty());
    // The header gains the variant columns and then one field- column per field name, in the order
    // first met: phone from Site, then city from Shop.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              kHeader + ",title variants,description variants,field-phone,field-city");
    const ProfilesCsv back = ParseProfilesCsv(csv);
    ASSERT_TRUE(back.problems.empty()) << back.problems[0].reason;
    ASSERT_EQ(back.profiles.size(), 2u);
    EXPECT_EQ(back.profiles[0], site);
    EXPECT_EQ(back.profiles[1], shop);

    // A variant holding '|' would read back as two variants, so Bar is reported in ambiguous.
    CProfileList barred;
    CProfile bar;
    bar.m_strName = "Bar";
    ProfileExtras barExtras;
    barExtras.titleVariants = {"a|b"};
    bar.SetExtras(barExtras);
    barred.AddProfile(bar);
    FormatProfilesCsv(barred, &ambiguous);
    EXPECT_EQ(ambiguous, std::vector<std::string>{"Bar"});
}

// The import is all or nothing: any problem leaves sv.dat and profiles.ini untouched.
TEST(ProfilesCsv, OneBadRowLeavesBothFilesAsTheyWere) {
    TempDir folder;
    const std::filesystem::path state = folder / "sv.dat";
    const std::string stateBytes = "Site\n1\nSite\n\n\n\n\n\n\n\n\n\n0\n";
    const std::string iniBytes = "[c]\nname=Site\nfield-phone=1\n";
    WriteFileBytes(state, stateBytes);
    WriteFileBytes(folder / "profiles.ini", iniBytes);
    // Row 3 has an empty name, which fails the whole file even though row 2 is good.
    WriteFileBytes(folder / "bad.csv", "name,field-city\nNew,Paris\n,Nowhere\n");
    ProfilesImportOutcome outcome;
    std::vector<CsvProblem> problems;
    std::string error;
    EXPECT_FALSE(ImportProfilesFile(folder / "bad.csv", state, true, outcome, problems, error));
    EXPECT_EQ(problems, (std::vector<CsvProblem>{{3, "the name is empty"}}));
    EXPECT_EQ(ReadFileBytes(state), stateBytes);
    EXPECT_EQ(ReadFileBytes(folder / "profiles.ini"), iniBytes);

    // A damaged profiles.ini stops the import before anything is written.
    WriteFileBytes(folder / "good.csv", "name,field-city\nNew,Paris\n");
    // The good CSV is refused while profiles.ini cannot be read.
    WriteFileBytes(folder / "profiles.ini", "[broken\n");
    EXPECT_FALSE(ImportProfilesFile(folder / "good.csv", state, true, outcome, problems, error));
    EXPECT_NE(error.find("profiles.ini"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(state), stateBytes);

    WriteFileBytes(folder / "profiles.ini", iniBytes);
    // An import without replace succeeds once the ini is readable again.
    ASSERT_TRUE(ImportProfilesFile(folder / "good.csv", state, false, outcome, problems, error)) << error;
    EXPECT_EQ(outcome.added, std::vector<std::string>{"New"});
    // "Site\n" fills indexes 0 to 4, so the profile count 1 at index 5 becomes 2. New is appended
    // with its empty fields and a sent count of 0.
    EXPECT_EQ(ReadFileBytes(state), stateBytes.substr(0, 5) + "2" + stateBytes.substr(6) + "New\n\n\n\n\n\n\n\n\n\n0\n");
    // New's field goes into a new group after a blank line, and Site's group stays as it was.
    EXPECT_EQ(ReadFileBytes(folder / "profiles.ini"), iniBytes + "\n[profile-1]\nname=New\nfield-city=Paris\n");
}

// Each seed in the fuzz corpus must parse without crashing and yield one recorded line per parsed
// profile.
TEST(ProfilesCsv, SeedsOfTheFuzzTargetParseWithoutHarm) {
    for (const auto& entry : std::filesystem::directory_iterator(vantorel::test::ProjectSourceDir() + "/fuzz/corpus/fuzz_profiles_csv")) {
        const ProfilesCsv csv = ParseProfilesCsv(ReadFileBytes(entry.path()));
        EXPECT_EQ(csv.profiles.size(), csv.lines.size()) << entry.path();
    }
}

} // namespace
} // namespace vantorel::test
