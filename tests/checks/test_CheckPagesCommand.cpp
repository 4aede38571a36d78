// `vantorel --check-pages` as a user runs it on the demo: the real program,
// without a display, on the damaged copy of the demo's database, against the
// demo directory site on 127.0.0.1.

#include "demo-site/DemoSite.h"
#include "platform/Settings.h"
#include "support/MinisignTool.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel {
namespace {

// The program on the data folder in `work`. In a sanitizer build it reports
// no leaks at exit: its exit status and output are what is tested.
test::ProgramRun Vantorel(const test::TempDir& work, const std::vector<std::string>& args) {
    return test::RunVantorel(work / "data", args, {{"ASAN_OPTIONS=detect_leaks=0"}});
}

TEST(CheckPagesCommand, TheDemosDamagedDatabaseShowsEveryStatus) {
    demo::DemoSite site;
    site.Start();
    test::TempDir work;
    std::filesystem::create_directory(work / "data");
    const auto database = work / "dirdata-damaged.xml";
    site.WriteDamagedDirdata(database);

    const test::ProgramRun run = Vantorel(work, {"--check-pages", database.string()});
    EXPECT_EQ(run.status, 1) << run.err; // not every directory is ok
    const std::size_t total = demo::DemoDirectories().size() + demo::DamagedDirectories().size();
    EXPECT_NE(run.err.find("checked " + std::to_string(total) + " of " + std::to_string(total)), std::string::npos)
        << run.err;

    // Each directory's line: its status, its name, then why.
    std::map<std::string, std::string> lines;
    std::istringstream table(run.out);
    std::string line;
    std::getline(table, line);
    EXPECT_EQ(line.rfind("STATUS", 0), 0u) << line;
    while (std::getline(table, line)) {
        for (const auto* list : {&demo::DemoDirectories(), &demo::DamagedDirectories()}) {
            for (const demo::DemoDirectory& directory : *list) {
                if (line.find("  " + directory.name + "  ") != std::string::npos) {
                    lines[directory.name] = line;
                }
            }
        }
    }
    ASSERT_EQ(lines.size(), total) << run.out;
    for (const demo::DemoDirectory& directory : demo::DemoDirectories()) {
        EXPECT_EQ(lines[directory.name].rfind("ok  ", 0), 0u) << lines[directory.name];
    }
    struct Damaged {
        const char* name;
        const char* status;
        const char* reason;
    };
    const Damaged damaged[] = {
        {demo::kLostFieldDirectory, "fields missing", "missing: title"},
        {demo::kClosedDirectory, "no form", "HTTP 200"},
        {demo::kParkedDirectory, "dead", "a parked or closed domain (\"this domain is for sale\")"},
        {demo::kGoneDirectory, "dead", "http: HTTP status 404"},
    };
    for (const Damaged& d : damaged) {
        const std::string& shown = lines[d.name];
        EXPECT_EQ(shown.rfind(std::string(d.status) + "  ", 0), 0u) << shown;
        EXPECT_NE(shown.find(d.reason), std::string::npos) << shown;
    }
    EXPECT_NE(run.out.find(std::to_string(demo::DemoDirectories().size()) + " of " + std::to_string(total) +
                           " directories ok"),
              std::string::npos)
        << run.out;

    // The intact database: every directory ok, and the program says so.
    site.WriteDirdata(work / "dirdata.xml");
    const test::ProgramRun intact = Vantorel(work, {"--check-pages", (work / "dirdata.xml").string()});
    EXPECT_EQ(intact.status, 0) << intact.out << intact.err;
}

// --check-database FILE warns when FILE.minisig is missing or does not verify
// against the update key (VANTOREL_UPDATE_PUBLIC_KEY), and is clean once the
// file is signed with the key.
TEST(CheckDatabaseCommand, WarnsWhenTheSignatureIsMissingOrDoesNotVerify) {
    test::TempDir work;
    std::filesystem::create_directory(work / "data");
    const auto database = work / "dirdata.xml";
    const std::string xml = "<r><directory name='A' submiturl='http://a.example/' onsubmit='Thanks'/></r>\n";
    test::WriteFileBytes(database, xml);
    const test::MinisignKey& key = test::SharedTestKey();
    const std::vector<std::string> check = {"--check-database", database.string()};
    const std::string where = database.string() + ":0:0: warning: ";

    ::setenv("VANTOREL_UPDATE_PUBLIC_KEY", key.PublicKeyLine().c_str(), 1); // the program inherits it
    test::ProgramRun run = Vantorel(work, check);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.rfind(where + "signature-missing: " + database.string() + ".minisig is missing", 0), 0u)
        << run.out;

    test::WriteFileBytes(database.string() + ".minisig", key.Sign(xml + " "));
    run = Vantorel(work, check);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("signature-invalid: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The signature does not match the database."), std::string::npos) << run.out;

    // An update refuses a signature that does not say when it was made.
    test::WriteFileBytes(database.string() + ".minisig", key.Sign(xml, "file:dirdata.xml"));
    run = Vantorel(work, check);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("signature-invalid: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("does not say when the database was signed (timestamp:)"), std::string::npos) << run.out;

    // Clean: only the signed timestamp is printed.
    test::WriteFileBytes(database.string() + ".minisig",
                         key.Sign(xml, test::TrustedComment("dirdata.xml", 1797270000)));
    run = Vantorel(work, check);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, database.string() + ": note: timestamp: 1797270000 (2026-12-14 17:40:00 UTC)\n");

    run = Vantorel(work, {"--format", "json", check[0], check[1]});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"status\":\"clean\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(",\"timestamp\":1797270000}"), std::string::npos) << run.out;

    // The installed database: the timestamp recorded when it was installed.
    const std::filesystem::path installed = work / "data" / "dirdata.xml";
    test::WriteFileBytes(installed, xml);
    run = Vantorel(work, {"--check-database"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    test::WriteFileBytes(work / "data" / "dirdata.timestamp",
                         "timestamp:1797270001\nblake2b-256:" + std::string(64, 'a') + "\n");
    run = Vantorel(work, {"--check-database"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, installed.string() + ": note: timestamp: 1797270001 (2026-12-14 17:40:01 UTC)\n");

    ::unsetenv("VANTOREL_UPDATE_PUBLIC_KEY");
    if (Settings::Defaults().updatePublicKey.empty()) { // a build without a key of its own trusts none
        run = Vantorel(work, check);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("No update key is set"), std::string::npos) << run.out;
    }
}

} // namespace
} // namespace vantorel
