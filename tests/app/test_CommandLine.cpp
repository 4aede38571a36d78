// The database check and the page check as a user runs them from a terminal:
// the real program, without a display, on a data folder of the test's own,
// the page check against a local server. The JSON output is read back with a
// JSON parser, as the scripts it is written for would read it.

#include "profiles/StateFile.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::RunVantorel;
using test::TempDir;

// A JSON text read as a whole; Root() is null when it is not JSON.
class JsonDocument {
public:
    explicit JsonDocument(const std::string& text) : m_parser(json_parser_new()) {
        GError* error = nullptr;
        if (!json_parser_load_from_data(m_parser.get(), text.c_str(), static_cast<gssize>(text.size()), &error)) {
            m_error = error != nullptr ? error->message : "unreadable";
            g_clear_error(&error);
        }
    }

    // The top-level object, or null (the reason in Error()).
    JsonObject* Root() const {
        JsonNode* root = m_error.empty() ? json_parser_get_root(m_parser.get()) : nullptr;
        return root != nullptr && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
    }
    const std::string& Error() const { return m_error; }

private:
    struct Unref {
        void operator()(JsonParser* parser) const { g_object_unref(parser); }
    };
    std::unique_ptr<JsonParser, Unref> m_parser;
    std::string m_error;
};

std::string StringMember(JsonObject* object, const char* name) {
    const char* value = json_object_get_string_member_with_default(object, name, "(missing)");
    return value != nullptr ? value : "(null)";
}

std::int64_t IntMember(JsonObject* object, const char* name) {
    return json_object_get_int_member_with_default(object, name, -1);
}

// The objects of an array member, in order; empty when there is none.
std::vector<JsonObject*> ObjectsOf(JsonObject* object, const char* name) {
    std::vector<JsonObject*> objects;
    JsonArray* array = json_object_has_member(object, name) ? json_object_get_array_member(object, name) : nullptr;
    for (guint i = 0; array != nullptr && i < json_array_get_length(array); ++i) {
        objects.push_back(json_array_get_object_element(array, i));
    }
    return objects;
}

// One clean directory, then the same directory again: a duplicate name on
// line 4, column 12 (where the second directory's name attribute stands).
const char kCleanDirectory[] = R"(<directory name="Good" submiturl="http://x.example/%sec%/add" onsubmit="Thanks">)"
                               R"(<variable name="%sec%"><cond category="A" value="a"/><cond value="g"/></variable>)"
                               R"(<item name="url" index="0" type="edit" value="#url#"/></directory>)";

std::string Database(const std::string& directories) {
    return "<?xml version=\"1.0\"?>\n<r>\n" + directories + "\n</r>\n";
}

class CheckDatabaseCommand : public testing::Test {
protected:
    void SetUp() override {
        test::WriteFileBytes(Clean(), Database(kCleanDirectory));
        test::WriteFileBytes(Duplicated(), Database(std::string(kCleanDirectory) + "\n" + kCleanDirectory));
        test::WriteFileBytes(Broken(), "<?xml version=\"1.0\"?>\n<r>\n<directory name=\"Cut");
    }

    fs::path Clean() const { return m_work / "clean.xml"; }
    fs::path Duplicated() const { return m_work / "duplicated.xml"; }
    fs::path Broken() const { return m_work / "broken.xml"; }
    fs::path Missing() const { return m_work / "missing.xml"; }

    ProgramRun Check(const std::vector<std::string>& arguments) { return RunVantorel(m_data.Path(), arguments); }

    TempDir m_data;
    TempDir m_work;
};

// A file named on the command line is also checked for its signature beside
// it (FILE.minisig), which these test files lack: a clean one has that one
// finding. The data folder's own database is not, and exits 0 when clean
// (WithoutAFileChecksTheDataFoldersDatabase).
TEST_F(CheckDatabaseCommand, NamedFilesExitOneWithFindingsTwoWhenUnreadable) {
    struct Case {
        const char* what;
        fs::path file;
        int status;
        std::string err; // a part of standard error
    };
    const Case cases[] = {
        {"a clean file", Clean(), 1, ""},
        {"a duplicated name", Duplicated(), 1, ""},
        {"a file that is not well formed", Broken(), 2, Broken().string() + ":"},
        {"a file that is not there", Missing(), 2, "cannot read the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Check({"--check-database", c.file.string()});
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 1) {
            // One line a finding, as compilers write them, in file order; the
            // missing signature last.
            const bool duplicated = c.file == Duplicated();
            if (duplicated) {
                EXPECT_EQ(run.out.rfind(c.file.string() + ":4:12: error: duplicate-name: ", 0), 0u) << run.out;
            }
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), duplicated ? 2 : 1) << run.out;
            EXPECT_NE(run.out.find(c.file.string() + ":0:0: warning: signature-missing: "), std::string::npos)
                << run.out;
        } else {
            EXPECT_EQ(run.out, "");
        }
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("unreadable"), std::string::npos) << run.err;
        }
    }
}

TEST_F(CheckDatabaseCommand, WithoutAFileChecksTheDataFoldersDatabase) {
    // A new data folder gets the shipped database first, and that is checked.
    const fs::path database = m_data / "dirdata.xml";
    const ProgramRun shipped = Check({"--check-database"});
    EXPECT_TRUE(shipped.status == 0 || shipped.status == 1) << shipped.status << " " << shipped.err;
    EXPECT_TRUE(fs::exists(database));
    std::istringstream lines(shipped.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind(database.string() + ":", 0), 0u) << line;
    }

    struct Case {
        const char* what;
        fs::path copied;
        int status;
    };
    const Case cases[] = {
        {"a duplicated name", Duplicated(), 1},
        {"a clean file", Clean(), 0},
        {"a file that is not well formed", Broken(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFileBytes(database, test::ReadFileBytes(c.copied));
        const ProgramRun run = Check({"--check-database"});
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string& said = c.status == 2 ? run.err : run.out;
        if (c.status == 0) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(said.rfind(database.string() + ":", 0), 0u) << said;
        }
        EXPECT_EQ(test::ReadFileBytes(database), test::ReadFileBytes(c.copied)) << "the check only reads";
    }
}

TEST_F(CheckDatabaseCommand, WritesJsonForEveryOutcome) {
    const ProgramRun findings = Check({"--check-database", "--format", "json", Duplicated().string()});
    EXPECT_EQ(findings.status, 1) << findings.err;
    EXPECT_EQ(findings.err, "");
    const JsonDocument found(findings.out);
    JsonObject* report = found.Root();
    ASSERT_NE(report, nullptr) << found.Error() << "\n" << findings.out;
    EXPECT_EQ(StringMember(report, "file"), Duplicated().string());
    EXPECT_EQ(StringMember(report, "status"), "findings");
    const std::vector<JsonObject*> list = ObjectsOf(report, "findings");
    ASSERT_EQ(list.size(), 2u) << findings.out;
    EXPECT_EQ(StringMember(list[1], "code"), "signature-missing");
    EXPECT_EQ(IntMember(list[0], "line"), 4);
    EXPECT_EQ(IntMember(list[0], "column"), 12);
    EXPECT_EQ(StringMember(list[0], "severity"), "error");
    EXPECT_EQ(StringMember(list[0], "code"), "duplicate-name");
    EXPECT_NE(StringMember(list[0], "message").find("Good"), std::string::npos) << findings.out;

    const ProgramRun clean = Check({"--check-database", "--format=json", Clean().string()});
    EXPECT_EQ(clean.status, 1) << clean.err;
    const JsonDocument cleanJson(clean.out);
    ASSERT_NE(cleanJson.Root(), nullptr) << cleanJson.Error() << "\n" << clean.out;
    EXPECT_EQ(StringMember(cleanJson.Root(), "status"), "findings");
    const std::vector<JsonObject*> withoutSignature = ObjectsOf(cleanJson.Root(), "findings");
    ASSERT_EQ(withoutSignature.size(), 1u) << clean.out;
    EXPECT_EQ(StringMember(withoutSignature[0], "code"), "signature-missing");
    EXPECT_EQ(StringMember(withoutSignature[0], "severity"), "warning");

    // The data folder's clean database, which needs no signature: status clean.
    test::WriteFileBytes(m_data / "dirdata.xml", test::ReadFileBytes(Clean()));
    const ProgramRun own = Check({"--check-database", "--format", "json"});
    EXPECT_EQ(own.status, 0) << own.err << own.out;
    const JsonDocument ownJson(own.out);
    ASSERT_NE(ownJson.Root(), nullptr) << ownJson.Error() << "\n" << own.out;
    EXPECT_EQ(StringMember(ownJson.Root(), "status"), "clean");
    EXPECT_TRUE(ObjectsOf(ownJson.Root(), "findings").empty());

    // Unreadable: the reason and its place, on standard output with the rest.
    const ProgramRun broken = Check({"--check-database", "--format", "json", Broken().string()});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.err, "");
    const JsonDocument brokenJson(broken.out);
    ASSERT_NE(brokenJson.Root(), nullptr) << brokenJson.Error() << "\n" << broken.out;
    EXPECT_EQ(StringMember(brokenJson.Root(), "status"), "unreadable");
    EXPECT_NE(StringMember(brokenJson.Root(), "error"), "");
    EXPECT_EQ(IntMember(brokenJson.Root(), "line"), 3);

    const ProgramRun wrongFormat = Check({"--check-database", "--format", "xml", Clean().string()});
    EXPECT_EQ(wrongFormat.status, 2);
    EXPECT_NE(wrongFormat.err.find("--format is text or json"), std::string::npos) << wrongFormat.err;
    EXPECT_EQ(wrongFormat.out, "");
}

const char kFormPage[] = R"(<html><body><form action="/add" method="post">
<input name="url"><input name="title"></form></body></html>)";

// A directory whose address depends on the profile's category: its page for
// the category Arts has the form, its general page is gone.
class CheckPagesCommand : public testing::Test {
protected:
    void SetUp() override {
        m_server.Server().Get("/arts/add.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kFormPage, "text/html");
        });
        m_server.Server().Get("/general/add.html", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("gone", "text/plain");
        });
        m_server.Start();
        test::WriteFileBytes(m_database,
                             Database("<directory name=\"Arty\" submiturl=\"" + m_server.Url("/%sec%/add.html") +
                                      "\" onsubmit=\"Thanks\"><variable name=\"%sec%\"><cond category=\"Arts\" "
                                      "value=\"arts\"/><cond value=\"general\"/></variable>"
                                      "<item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>"
                                      "<item name=\"title\" index=\"0\" type=\"edit\" value=\"#title#\"/>"
                                      "</directory>"));
        CProfileList profiles;
        CProfile acme;
        acme.m_strName = "Acme";
        acme.m_strUrl = "http://acme.example/";
        acme.m_strCategory = "Arts";
        profiles.AddProfile(acme);
        std::string error;
        ASSERT_TRUE(WriteStateFile(m_data / "sv.dat", "", profiles, error)) << error;
    }

    ProgramRun Check(const std::vector<std::string>& arguments) { return RunVantorel(m_data.Path(), arguments); }

    test::TestHttpServer m_server;
    TempDir m_data;
    TempDir m_work;
    const fs::path m_database = m_work / "dirdata.xml";
};

TEST_F(CheckPagesCommand, TheProfileChoosesTheAddressesAndJsonSaysWhatWasFound) {
    // Without a profile the directory's general page is checked: it is gone.
    const ProgramRun general = Check({"--check-pages", "--format", "json", m_database.string()});
    EXPECT_EQ(general.status, 1) << general.err;
    EXPECT_EQ(general.err, ""); // no progress among the JSON
    const JsonDocument generalJson(general.out);
    ASSERT_NE(generalJson.Root(), nullptr) << generalJson.Error() << "\n" << general.out;
    std::vector<JsonObject*> directories = ObjectsOf(generalJson.Root(), "directories");
    ASSERT_EQ(directories.size(), 1u) << general.out;
    EXPECT_EQ(StringMember(directories[0], "name"), "Arty");
    EXPECT_EQ(StringMember(directories[0], "address"), m_server.Url("/general/add.html"));
    EXPECT_EQ(StringMember(directories[0], "status"), "dead");
    EXPECT_EQ(IntMember(directories[0], "httpStatus"), 404);
    JsonObject* counts = json_object_get_object_member(generalJson.Root(), "counts");
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(IntMember(counts, "dead"), 1);
    EXPECT_EQ(IntMember(counts, "ok"), 0);

    // For Acme, whose category is Arts, the Arts page: its form has every field.
    const ProgramRun arts = Check({"--check-pages", "--profile", "Acme", "--format", "json", m_database.string()});
    EXPECT_EQ(arts.status, 0) << arts.err << arts.out;
    EXPECT_EQ(arts.err, "");
    const JsonDocument artsJson(arts.out);
    ASSERT_NE(artsJson.Root(), nullptr) << artsJson.Error() << "\n" << arts.out;
    directories = ObjectsOf(artsJson.Root(), "directories");
    ASSERT_EQ(directories.size(), 1u) << arts.out;
    EXPECT_EQ(StringMember(directories[0], "address"), m_server.Url("/arts/add.html"));
    EXPECT_EQ(StringMember(directories[0], "status"), "ok");
    EXPECT_TRUE(json_object_get_boolean_member_with_default(directories[0], "form", FALSE));
    const std::vector<JsonObject*> items = ObjectsOf(directories[0], "items");
    ASSERT_EQ(items.size(), 2u) << arts.out;
    for (JsonObject* item : items) {
        EXPECT_TRUE(json_object_get_boolean_member_with_default(item, "found", FALSE)) << StringMember(item, "name");
    }
    EXPECT_EQ(IntMember(json_object_get_object_member(artsJson.Root(), "counts"), "ok"), 1);

    // As text, with the progress on standard error.
    const ProgramRun text = Check({"--check-pages", "--profile=Acme", m_database.string()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("STATUS", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("\nok  "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Arty"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find("checked 1 of 1"), std::string::npos) << text.err;
}

TEST_F(CheckPagesCommand, WithoutAFileChecksTheDataFoldersDatabaseAndAnUnknownProfileIsRefused) {
    fs::copy_file(m_database, m_data / "dirdata.xml");
    const ProgramRun run = Check({"--check-pages", "--profile", "Acme", "--format", "json"});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    const JsonDocument json(run.out);
    ASSERT_NE(json.Root(), nullptr) << json.Error() << "\n" << run.out;
    const std::vector<JsonObject*> directories = ObjectsOf(json.Root(), "directories");
    ASSERT_EQ(directories.size(), 1u) << run.out;
    EXPECT_EQ(StringMember(directories[0], "address"), m_server.Url("/arts/add.html"));

    const ProgramRun nobody = Check({"--check-pages", "--profile", "Nobody", m_database.string()});
    EXPECT_EQ(nobody.status, 2);
    EXPECT_NE(nobody.err.find("no profile named \"Nobody\""), std::string::npos) << nobody.err;
    EXPECT_EQ(nobody.out, "");

    // Why a database cannot be read is said with it: the missing file, the line that breaks it.
    test::WriteFileBytes(m_work / "broken.xml", "<r>\n<directory name=\"a\">\n</r>\n");
    const struct {
        std::filesystem::path file;
        const char* why;
    } unreadables[] = {{m_work / "missing.xml", "No such file or directory"}, {m_work / "broken.xml", "(line 3)"}};
    for (const auto& c : unreadables) {
        const ProgramRun unreadable = Check({"--check-pages", c.file.string()});
        EXPECT_EQ(unreadable.status, 2);
        EXPECT_NE(unreadable.err.find(c.file.string() + " cannot be read as a directory database: "), std::string::npos)
            << unreadable.err;
        EXPECT_NE(unreadable.err.find(c.why), std::string::npos) << unreadable.err;
    }
}

// Every mode's text output and messages quote what databases, pages, lists,
// CSV files and file names hold; none of it reaches the terminal as it is.
// A hostile text sets the terminal's title (ESC ] ... BEL), clears the screen
// (ESC [2J), goes back over the line (CR) and turns the letters round (the
// right-to-left override). A file name can hold all of it; a database (XML)
// holds CR and the override, never ESC or BEL.
TEST(TerminalOutput, EveryModePrintsControlCharactersAsEscapes) {
    const std::string hostile = "Evil\x1b]0;owned\x07\x1b[2J\rX\u202Egnp";
    const std::string shown = "Evil\\x1b]0;owned\\x07\\x1b[2J\\x0dX\\u202egnp";
    // In a directory's name: a carriage return, a tab, a line feed (which
    // would start a row of its own) and the override.
    const std::string xmlName = "Dir&#13;Over&#9;&#10;\u202Eright";
    const std::string nameShown = "Dir\\x0dOver\\x09\\x0a\\u202eright";
    TempDir data;
    TempDir work;
    const fs::path hostileFile = work / (hostile + ".xml");
    const fs::path database = work / "dirdata.xml";
    test::WriteFileBytes(hostileFile, Database(kCleanDirectory));
    test::WriteFileBytes(database, Database("<directory name=\"" + xmlName +
                                            "\" submiturl=\"http://127.0.0.1:1/add\" onsubmit=\"Thanks\">"
                                            "<item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>"
                                            "</directory>"));
    const fs::path listingDatabase = work / "listings.xml";
    test::WriteFileBytes(listingDatabase, Database("<directory name=\"Tab&#9;\u202Eright\" "
                                                   "submiturl=\"http://127.0.0.1:1/add\" onsubmit=\"Thanks\"/>"));
    const fs::path brokenHostile = work / (hostile + "-broken.xml");
    test::WriteFileBytes(brokenHostile, "<r>\n<directory name=\"a\">\n</r>\n");
    CProfileList profiles;
    CProfile acme;
    acme.m_strName = "Acme";
    acme.m_strUrl = "http://acme.example/";
    // The state file keeps a sent mark on a line of its own: no CR in its name.
    acme.m_sentDirectories = {"Tab\t\u202Eright"};
    profiles.AddProfile(acme);
    std::string error;
    ASSERT_TRUE(WriteStateFile(data / "sv.dat", "Acme", profiles, error)) << error;
    const fs::path list = work / "list.txt";
    test::WriteFileBytes(list, hostile + "\n");
    // A profile named with the hostile text (no CR: a text of the state file
    // cannot hold one), twice in a file with CR in it: a bad row that quotes it.
    const std::string profileName = "Evil\x1b]0;owned\x07\u202Egnp";
    const std::string profileShown = "Evil\\x1b]0;owned\\x07\\u202egnp";
    const fs::path csv = work / "profiles.csv";
    test::WriteFileBytes(csv, "name,title\n\"" + profileName + "\",T\n");
    const fs::path badCsv = work / (hostile + ".csv");
    test::WriteFileBytes(badCsv, "name,title\n\"a\rb\",T\n\"a\rb\",T\n");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out; // as shown on standard output
        std::vector<std::string> err; // and on standard error
    };
    const std::vector<Case> cases = {
        {"--check-database, a finding", {"--check-database", hostileFile.string()}, 1, {shown + ".xml:0:0: warning"}, {}},
        {"--check-database, unreadable", {"--check-database", brokenHostile.string()}, 2, {}, {shown + "-broken.xml:"}},
        {"--check-pages, the table", {"--check-pages", database.string()}, 1, {nameShown}, {}},
        {"--check-pages, unreadable",
         {"--check-pages", brokenHostile.string()},
         2,
         {},
         {"vantorel: " + (work / shown).string() + "-broken.xml cannot be read"}},
        {"--check-pages, a profile", {"--check-pages", "--profile", hostile, database.string()}, 2, {},
         {"no profile named \"" + shown + "\""}},
        {"--check-listings, the table", {"--check-listings", listingDatabase.string()}, 2, {"Tab\\x09\\u202eright"}, {}},
        {"--check-listings, unreadable", {"--check-listings", brokenHostile.string()}, 2, {}, {shown + "-broken.xml"}},
        // The list ends a line at a carriage return as well. An import's row holds the
        // line as it is stored, its control characters already replaced (U+FFFD).
        {"--import-directories",
         {"--import-directories", list.string()},
         1,
         {"not an address  Evil\uFFFD]0;owned\uFFFD\uFFFD[2J  (", "X\\u202egnp  ("},
         {}},
        {"--import-profiles, added", {"--import-profiles", csv.string()}, 0, {"1 added"}, {}},
        {"--import-profiles, already there", {"--import-profiles", csv.string()}, 1, {": " + profileShown + "\n"}, {}},
        {"--import-profiles, a bad row",
         {"--import-profiles", badCsv.string()},
         2,
         {},
         {shown + ".csv:4: the name \"a\\x0db\" was given on line 2 already"}},
        {"--export-profiles", {"--export-profiles", (work / hostile / "out.csv").string()}, 2, {},
         {(work / shown).string()}},
        {"--export-history", {"--export-history", "--profile", hostile, "-"}, 2, {}, {"\"" + shown + "\""}},
        {"--report", {"--report", "--profile", hostile, "--output", (work / "r.html").string()}, 2, {},
         {"\"" + shown + "\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunVantorel(data.Path(), c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The progress counts, the program's own carriage returns, aside.
        std::string err = run.err;
        for (const char* progress : {"\rchecked ", "\rimported "}) {
            for (std::size_t at = err.find(progress); at != std::string::npos; at = err.find(progress, at)) {
                err.erase(at, 1);
            }
        }
        for (const std::string* printed : std::vector<const std::string*>{&run.out, &err}) {
            for (const std::string raw : {"\x1b", "\x07", "\r", "\u202E"}) {
                EXPECT_EQ(printed->find(raw), std::string::npos) << *printed;
            }
        }
        for (const std::string& expected : c.out) {
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
        }
        for (const std::string& expected : c.err) {
            EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err;
        }
    }
}

} // namespace
} // namespace vantorel
