// `vantorel --check-pages` as a user runs it on the demo: the real program,
// without a display, on the damaged copy of the demo's database, against the
// demo directory site on 127.0.0.1.

#include "demo-site/DemoSite.h"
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

test::ProgramRun Vantorel(const test::TempDir& work, const std::vector<std::string>& arguments) {
    return test::RunVantorel(work / "data", arguments);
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

} // namespace
} // namespace vantorel
