/*
 * Tests a database linter that reads the directory XML and reports each finding with a code, line
 * and column, formats the report as text or JSON, and maps it to an exit status: 0 when clean, 1
 * with findings, 2 when the file cannot be read. The Directory and Database helpers build small
 * databases from strings. A table of one-mistake databases runs as a parameterized test that
 * checks each finding's code and position. The remaining tests cover clean databases, custom field
 * placeholders, percent encoding and entities, the order of several findings, and unreadable
 * input.
 */
#include "checks/DatabaseLint.h"
#include "support/ProjectPaths.h"

#include "demo-site/DemoDirectories.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantorel {
namespace {

// A directory that is right in every way; the cases below spoil one thing.
const char kGoodVariable[] = R"(<variable name="%sec%"><cond category="A" value="a"/><cond value="g"/></variable>)";

// Puts the whole directory element on one line, so columns count from its "<" at column 1. The 11
// characters of "<directory " put the first attribute at column 12. After the 12 characters of
// name="Good" and a space, submiturl starts at column 24, which is where the cases expect the
// submiturl findings.
std::string Directory(const std::string& attributes, const std::string& children) {
    return "<directory " + attributes + ">" + children + "</directory>";
}

std::string Database(const std::string& directories) {
    return "<?xml version=\"1.0\"?>\n<r>\n" + directories + "\n</r>\n";
}

// These attributes use %sec%, which kGoodVariable defines, so the two belong together: either one
// alone would give variable-undefined or variable-unused. kGoodItems uses no variable and goes
// with a submiturl that has none.
const std::string kGoodAttributes = R"(name="Good" submiturl="http://x.example/%sec%/add" onsubmit="Thanks")";
const std::string kGoodItems = R"(<item name="url" index="0" type="edit" value="#url#"/>)";

// title becomes the instantiated test's name, xml is the whole database, and code, line and column
// are what the single finding must carry, with line and column counted from 1.
struct FindingCase {
    const char* title;
    std::string xml;
    const char* code;
    int line;
    int column;
};

class DatabaseFinding : public testing::TestWithParam<FindingCase> {};

// Status Findings, exactly one finding and exit status 1 are all required together. A case that
// also trips a second check fails on the size, and FormatLintText shows every finding that was
// reported.
TEST_P(DatabaseFinding, IsReportedOnceWhereItStands) {
    const FindingCase& c = GetParam();
    const LintReport report = LintDatabase(c.xml, "dirdata.xml");
    ASSERT_EQ(report.status, LintStatus::Findings) << c.xml;
    ASSERT_EQ(report.findings.size(), 1u) << FormatLintText(report);
    const LintFinding& finding = report.findings[0];
    EXPECT_EQ(finding.code, c.code) << FormatLintText(report);
    EXPECT_EQ(finding.line, c.line) << FormatLintText(report);
    EXPECT_EQ(finding.column, c.column) << FormatLintText(report);
    EXPECT_FALSE(finding.message.empty());
    EXPECT_EQ(LintExitStatus(report), 1);
}

// Each case holds exactly one mistake; line 3 is the first directory's line.
const FindingCase kFindingCases[] = {
    {"no name", Database(Directory(R"(submiturl="http://x.example/" onsubmit="T")", kGoodItems)),
     "directory-no-name", 3, 1},
    {"empty name", Database(Directory(R"(name="" submiturl="http://x.example/" onsubmit="T")", kGoodItems)),
     "directory-no-name", 3, 1},
    {"exact duplicate",
     Database(Directory(kGoodAttributes, kGoodVariable) + "\n" + Directory(kGoodAttributes, kGoodVariable)),
     "duplicate-name", 4, 12},
    {"duplicate in another case",
     Database(Directory(kGoodAttributes, kGoodVariable) + "\n" +
              Directory(R"(name="GOOD" submiturl="http://x.example/%sec%/add" onsubmit="Thanks")", kGoodVariable)),
     "duplicate-name-case", 4, 12},
    {"mark in the name",
     Database(Directory(R"(name="Good [new]" submiturl="http://x.example/" onsubmit="T")", kGoodItems)),
     "name-mark", 3, 12},
    {"line break in the name",
     Database(Directory(R"(name="Good&#10;Links" submiturl="http://x.example/" onsubmit="T")", kGoodItems)),
     "name-line-break", 3, 12},
    {"no onsubmit", Database(Directory(R"(name="Good" submiturl="http://x.example/")", kGoodItems)),
     "onsubmit-missing", 3, 1},
    {"empty onsubmit",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="")", kGoodItems)), "onsubmit-empty",
     3, 54},
    {"no submiturl", Database(Directory(R"(name="Good" onsubmit="T")", kGoodItems)), "submiturl-missing", 3, 1},
    {"empty submiturl", Database(Directory(R"(name="Good" submiturl="" onsubmit="T")", kGoodItems)),
     "submiturl-missing", 3, 24},
    {"submiturl not http",
     Database(Directory(R"(name="Good" submiturl="ftp://x.example/" onsubmit="T")", kGoodItems)),
     "submiturl-not-http", 3, 24},
    {"listingurl not http",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T" listingurl="ftp://x.example/")",
                        kGoodItems)),
     "listingurl-not-http", 3, 67},
    {"empty listingurl",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T" listingurl="")", kGoodItems)),
     "listingurl-empty", 3, 67},
    {"contact data in listingurl",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T" )"
                        R"(listingurl="http://x.example/?q=#domain#&amp;c=#cat#&amp;s=#subcat#&amp;u=#url#&amp;e=#email#")",
                        kGoodItems)),
     "listingurl-placeholder", 3, 67},
    {"undefined variable in listingurl",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T" listingurl="http://x.example/?c=%cat%")",
                        kGoodItems)),
     "variable-undefined", 3, 67},
    {"unknown item type",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")",
                        R"(<item name="url" type="textbox" value="#url#"/>)")),
     "item-unknown-type", 3, 84},
    {"item without name",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")", R"(<item value="#url#"/>)")),
     "item-no-name", 3, 67},
    {"index not a number",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")",
                        R"(<item name="url" index="1st" value="#url#"/>)")),
     "item-index-not-number", 3, 84},
    {"variable used, never defined",
     Database(Directory(R"(name="Good" submiturl="http://x.example/%sec%/" onsubmit="T")", kGoodItems)),
     "variable-undefined", 3, 24},
    {"variable in a value, never defined",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")",
                        R"(<item name="cat" value="%topic%"/>)")),
     "variable-undefined", 3, 84},
    {"variable defined, never used",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")", kGoodVariable)),
     "variable-unused", 3, 77},
    {"one variable name begins another",
     Database(Directory(R"(name="Good" submiturl="http://x.example/%sec%/%sec%x" onsubmit="T")",
                        std::string(kGoodVariable) +
                            R"(<variable name="%sec%x"><cond value="y"/></variable>)")),
     "variable-prefix", 3, 170},
    {"cond without value",
     Database(Directory(kGoodAttributes, R"(<variable name="%sec%"><cond category="A"/><cond value="g"/></variable>)")),
     "cond-no-value", 3, 104},
    {"variable without default",
     Database(Directory(kGoodAttributes, R"(<variable name="%sec%"><cond category="A" value="a"/></variable>)")),
     "variable-no-default", 3, 81},
    {"placeholder in the wrong case",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")",
                        R"(<item name="url" value="#URL#"/>)")),
     "placeholder-case", 3, 84},
    {"unknown placeholder",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")",
                        R"(<item name="owner" value="#Owner_Name#"/>)")),
     "placeholder-unknown", 3, 86},
    {"root is not r", "<?xml version=\"1.0\"?>\n<root>\n" + Directory(kGoodAttributes, kGoodVariable) + "\n</root>\n",
     "root-not-r", 2, 1},
    {"misspelt element",
     Database(Directory(kGoodAttributes, kGoodVariable) + "\n<diretory name=\"Other\"/>"), "unknown-element", 4, 1},
    {"element inside an item",
     Database(Directory(R"(name="Good" submiturl="http://x.example/" onsubmit="T")",
                        R"(<item name="url" value="#url#"><note/></item>)")),
     "unknown-element", 3, 98},
    {"attribute in the wrong case",
     Database(Directory(R"(name="Good" submitURL="http://x.example/" onsubmit="T")" " submiturl=\"http://x/\"",
                        kGoodItems)),
     "unknown-attribute", 3, 24},
};

// The name generator turns every character of the title that is not a letter or digit into '_', so
// "no name" becomes "no_name". GoogleTest accepts only such names, and the titles must stay
// distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(EveryFinding, DatabaseFinding, testing::ValuesIn(kFindingCases),
                         [](const testing::TestParamInfo<FindingCase>& info) {
                             std::string name;
                             for (const char* c = info.param.title; *c != '\0'; ++c) {
                                 // The cast to unsigned char keeps std::isalnum defined for bytes
                                 // above 127.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST(DatabaseLint, CleanDatabasesHaveNoFindings) {
    // The three cases are the smallest database, a directory mentioned only inside an XML comment,
    // and the attributes an import writes, none of which may be flagged.
    const std::string clean[] = {
        "<r/>",
        "<?xml version=\"1.0\"?>\n<r>\n<!-- <directory> in a comment -->\n" +
            std::string(Directory(kGoodAttributes, std::string(kGoodVariable) + kGoodItems)) + "\n</r>",
        // The import's record of how it mapped a directory's form.
        Database(Directory(R"(name="Imported" submiturl="http://x.example/" onsubmit="T" imported="rules" )"
                           R"(importedfrom="http://x.example/" formfields="url title" review="yes")",
                           kGoodItems)),
    };
    // A clean report must also format to an empty string, so a run with nothing to say prints
    // nothing.
    for (const std::string& xml : clean) {
        const LintReport report = LintDatabase(xml, "clean.xml");
        EXPECT_EQ(report.status, LintStatus::Clean) << FormatLintText(report);
        EXPECT_EQ(LintExitStatus(report), 0);
        EXPECT_EQ(FormatLintText(report), "");
    }
    // The demo site's database and the shipped example database are kept clean.
    const LintReport demo = LintDatabase(demo::DemoDirdataXml("http://127.0.0.1:8080"), "demo.xml");
    // The demo database is built for a concrete address, the same form the demo site serves.
    EXPECT_EQ(demo.status, LintStatus::Clean) << FormatLintText(demo);
    // The shipped one shows an empty success text on purpose: a warning, no error.
    const LintReport shipped = LintDatabaseFile(vantorel::test::ProjectSourceDir() + "/data/dirdata.xml");
    // The assertion stops the test before findings[0] is read if the count is not one.
    ASSERT_EQ(shipped.findings.size(), 1u) << FormatLintText(shipped);
    EXPECT_EQ(shipped.findings[0].code, "onsubmit-empty");
}

// A #name# placeholder that is not built in is no error. The report lists it once, sorted, so
// #phone#, used twice, appears a single time. A variable a directory defines with the same marks
// is left out.
TEST(DatabaseLint, CustomFieldPlaceholdersAreAcceptedAndListed) {
    const std::string xml =
        Database(Directory(R"(name="A" submiturl="http://a.example/" onsubmit="T")",
                           R"(<item name="phone" value="#phone#"/><item name="addr" value="#street#, #post-code# #city#"/>)"
                           R"(<item name="again" value="#phone#"/>)") +
                 "\n" +
                 Directory(R"(name="B" submiturl="http://b.example/" onsubmit="T")",
                           R"(<variable name="#own#"><cond value="x"/></variable><item name="o" value="#own# #city#"/>)"));
    const LintReport report = LintDatabase(xml, "db.xml");
    // The status stays Clean even though the text output is not empty: the custom field list is a
    // note, not a finding.
    EXPECT_EQ(report.status, LintStatus::Clean) << FormatLintText(report);
    // A directory's own variable is no custom field.
    EXPECT_EQ(report.customFields, (std::vector<std::string>{"city", "phone", "post-code", "street"}));
    EXPECT_EQ(LintExitStatus(report), 0);
    // The note names the file without a line or column and puts the marks back around each name.
    EXPECT_EQ(FormatLintText(report), "db.xml: note: custom fields: #city# #phone# #post-code# #street#\n");
    EXPECT_NE(FormatLintJson(report).find("\"customFields\":[\"city\",\"phone\",\"post-code\",\"street\"]"),
              std::string::npos);
}

TEST(DatabaseLint, PercentEncodingAndEntitiesAreNotMistaken) {
    // "%C3%A9" is an encoded byte, not a variable; a directory built from an
    // entity is read as the loader reads it.
    const std::string xml = "<!DOCTYPE r [<!ENTITY site \"http://x.example/caf\">\n"
                            "<!ENTITY dir '<directory name=\"B\" submiturl=\"http://b.example/\" onsubmit=\"T\"/>'>]>"
                            "\n<r>\n"
                            R"(<directory name="Caf&#233;" submiturl="&site;%C3%A9" onsubmit="T">)" + kGoodItems +
                            "</directory>\n&dir;</r>";
    // The lint has to expand &site; and &dir; the way the loader does. Otherwise the second
    // directory would go unseen and the name's character reference would be read wrongly.
    const LintReport report = LintDatabase(xml, "x.xml");
    EXPECT_EQ(report.status, LintStatus::Clean) << FormatLintText(report);
}

TEST(DatabaseLint, ManyFindingsComeInFileOrderAsTextAndJson) {
    // The first directory has one mistake. The second has three: no name, no onsubmit and an
    // unknown item type.
    const std::string xml = Database(Directory(R"(name="A" submiturl="ftp://a" onsubmit="T")", kGoodItems) + "\n" +
                                     Directory(R"(submiturl="http://b.example/")", R"(<item name="x" type="t"/>)"));
    // Findings come in file order, and within a line by column. The second directory's
    // element-level findings sit at 4:1 and come before its item at column 57. For the first line,
    // the 20 characters of "<directory name="A" " put submiturl at column 21.
    const LintReport report = LintDatabase(xml, "db.xml");
    ASSERT_EQ(report.findings.size(), 4u) << FormatLintText(report);
    EXPECT_EQ(FormatLintText(report),
              "db.xml:3:21: error: submiturl-not-http: submiturl \"ftp://a\" is not an http or https address\n"
              "db.xml:4:1: error: directory-no-name: a directory without a name is not listed\n"
              "db.xml:4:1: error: onsubmit-missing: no onsubmit: every success check shows \"Error while "
              "retrieving directory names\"\n"
              "db.xml:4:57: error: item-unknown-type: type \"t\" is not edit, combobox or checkbox: the fill shows "
              "\"unsuported control type\"\n");
    const std::string json = FormatLintJson(report);
    // rfind with position 0 equal to 0 checks that the JSON begins with this prefix, so the file,
    // status and first finding come in this order.
    EXPECT_EQ(json.rfind("{\"file\":\"db.xml\",\"status\":\"findings\",\"findings\":[{\"line\":3,\"column\":21,"
                         "\"severity\":\"error\",\"code\":\"submiturl-not-http\",",
                         0),
              0u)
        << json;
    EXPECT_NE(json.find("\"code\":\"item-unknown-type\""), std::string::npos);
}

TEST(DatabaseLint, UnreadableFilesExitWithTwoAndAreNotChanged) {
    test::TempDir dir;
    // A missing file is reported with the system's error text and exit status 2 rather than as a
    // finding.
    const LintReport missing = LintDatabaseFile((dir / "none.xml").string());
    EXPECT_EQ(missing.status, LintStatus::Unreadable);
    EXPECT_EQ(LintExitStatus(missing), 2);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;

    // A folder given as the file also exits with status 2.
    const LintReport folder = LintDatabaseFile(dir.Path().string());
    EXPECT_EQ(LintExitStatus(folder), 2);

    const std::string broken = "<r>\n<directory name=\"A\">\n</r>\n";
    test::WriteFileBytes(dir / "broken.xml", broken);
    // The write time and the bytes are compared before and after, to show that reading a broken
    // file leaves it untouched.
    const auto before = std::filesystem::last_write_time(dir / "broken.xml");
    const LintReport report = LintDatabaseFile((dir / "broken.xml").string());
    EXPECT_EQ(LintExitStatus(report), 2);
    EXPECT_EQ(report.errorLine, 3);
    EXPECT_NE(FormatLintText(report).find("broken.xml:3:"), std::string::npos) << FormatLintText(report);
    EXPECT_NE(FormatLintJson(report).find("\"status\":\"unreadable\""), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(dir / "broken.xml"), broken);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "broken.xml"), before);

    // A billion laughs does not load in the program, so it does not pass here.
    std::string bomb = "<!DOCTYPE r [<!ENTITY a \"" + std::string(40, 'a') + "\">";
    // Each of the entities b to h refers ten times to the one before it. &h; therefore expands to
    // 40 times 10 to the 7th, which is 400 million characters.
    for (char name = 'b'; name <= 'h'; ++name) {
        bomb += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i) {
            bomb += std::string("&") + static_cast<char>(name - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><r><directory name=\"&h;\" submiturl=\"http://x/\" onsubmit=\"T\"/></r>";
    // Such a database must end like an unreadable file, with exit status 2 and without being
    // expanded.
    EXPECT_EQ(LintExitStatus(LintDatabase(bomb, "bomb.xml")), 2);
}

} // namespace
} // namespace vantorel
