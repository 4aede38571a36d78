// `vantorel --import-directories` as a user runs it on the demo: the real
// program, without a display, against the demo site on 127.0.0.1 and the
// import's directory sites on loopback hosts of their own.

#include "demo-site/DemoSite.h"
#include "demo-site/ImportDemo.h"
#include "directorydb/CDirectoryDatabase.h"
#include "support/ProgramRun.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel {
namespace {

class ImportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        m_site.Start();
        m_sites = std::make_unique<demo::ImportDemoSites>(m_site.Url("/twoforms/submit.html"));
        m_sites->Start();
        std::filesystem::create_directory(m_work / "data");
        m_site.WriteDirdata(m_work / "data" / "dirdata.xml");
        m_sites->WriteList(m_work / "demo-directories.txt");
    }

    // The program on the test's data folder. In a sanitizer build it reports
    // no leaks at exit: its exit status and output are what is tested.
    test::ProgramRun Vantorel(const std::vector<std::string>& args) const {
        return test::RunVantorel(m_work / "data", args, {{"ASAN_OPTIONS=detect_leaks=0"}});
    }

    test::ProgramRun Import(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args = {"--import-directories", (m_work / "demo-directories.txt").string()};
        args.insert(args.end(), more.begin(), more.end());
        return Vantorel(args);
    }

    // The line of each address of the list: its outcome, then the rest.
    std::map<std::string, std::string> Lines(const std::string& out) const {
        std::map<std::string, std::string> lines;
        std::istringstream text(out);
        std::string line;
        while (std::getline(text, line)) {
            for (const demo::ImportDemoEntry& entry : m_sites->Entries()) {
                if (line.find("  " + entry.address) != std::string::npos) {
                    lines[entry.address] = line;
                }
            }
        }
        return lines;
    }

    demo::DemoSite m_site;
    std::unique_ptr<demo::ImportDemoSites> m_sites;
    test::TempDir m_work;
};

TEST_F(ImportCommand, ImportsTheDemoListOnceAndSaysWhatBecameOfEachAddress) {
    const test::ProgramRun run = Import();
    EXPECT_EQ(run.status, 1) << run.err; // not every address was added
    const std::size_t total = m_sites->Entries().size();
    EXPECT_NE(run.err.find("imported " + std::to_string(total) + " of " + std::to_string(total)), std::string::npos)
        << run.err;
    const std::map<std::string, std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), total) << run.out;
    std::size_t added = 0;
    std::size_t reviewed = 0;
    for (const demo::ImportDemoEntry& entry : m_sites->Entries()) {
        const std::string& line = lines.at(entry.address);
        switch (entry.kind) {
        case demo::ImportDemoKind::Family:
            EXPECT_EQ(line.rfind("added  ", 0), 0u) << line;
            EXPECT_NE(line.find("\"" + entry.name + "\"  (family:" + entry.family + ")"), std::string::npos) << line;
            ++added;
            break;
        case demo::ImportDemoKind::Rules:
        case demo::ImportDemoKind::Unfamiliar:
            EXPECT_EQ(line.rfind("added  ", 0), 0u) << line;
            EXPECT_NE(line.find("\"" + entry.name + "\"  (rules)"), std::string::npos) << line;
            ++added;
            break;
        case demo::ImportDemoKind::NeedsReview:
            EXPECT_EQ(line.rfind("needs review  ", 0), 0u) << line;
            EXPECT_NE(line.find("\"" + entry.name + "\""), std::string::npos) << line;
            ++reviewed;
            break;
        case demo::ImportDemoKind::NoForm:
            EXPECT_EQ(line.rfind("no form  ", 0), 0u) << line;
            break;
        case demo::ImportDemoKind::Dead:
            EXPECT_EQ(line.rfind("dead  ", 0), 0u) << line;
            break;
        case demo::ImportDemoKind::Listed:
            EXPECT_EQ(line.rfind("already known  ", 0), 0u) << line;
            EXPECT_NE(line.find(entry.name), std::string::npos) << line;
            break;
        }
    }
    EXPECT_NE(run.out.find(std::to_string(added) + " of " + std::to_string(total) + " addresses added"),
              std::string::npos)
        << run.out;

    // The user's own directories hold them, each filling from the profile;
    // dirdata.xml is as it was.
    const std::string dirdata = test::ReadFileBytes(m_work / "data" / "dirdata.xml");
    EXPECT_EQ(dirdata, m_site.DirdataXml());
    const auto own = m_work / "data" / "mydirdata.xml";
    const std::string written = test::ReadFileBytes(own);
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    database.LoadFile((m_work / "data" / "dirdata.xml").string());
    ASSERT_EQ(database.LoadOwnFile(own.string()), CDirectoryDatabase::OwnFileState::Read) << written;
    EXPECT_EQ(database.OwnModel().Directories().size(), added + reviewed);
    std::vector<DirectoryItem> items;
    database.GetDirectoryItems("Annuaire Bleu", "", "", items);
    std::vector<std::string> mapped;
    for (const DirectoryItem& item : items) {
        mapped.push_back(item.name + "=" + item.value);
    }
    EXPECT_EQ(mapped, (std::vector<std::string>{"champ1=#url#", "champ2=#title#", "champ3=#desc#", "champ4=#keywords#",
                                                "champ5=#fname# #lname#", "champ6=#email#"}));
    EXPECT_TRUE(database.AwaitsSuccessText("Annuaire Bleu"));

    // Again: nothing is added twice, and the file is left as it was.
    const test::ProgramRun again = Import({"--format", "json"});
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_EQ(test::ReadFileBytes(own), written);
    EXPECT_NE(again.out.find("\"counts\":{\"added\":0,\"needs review\":0,\"already known\":" +
                             std::to_string(added + reviewed + 1) + ",\"no form\":1,\"dead\":1"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(again.err, "") << "no progress on standard error with JSON";
}

TEST_F(ImportCommand, AListThatCannotBeReadEndsWithStatusTwo) {
    const test::ProgramRun missing = Vantorel({"--import-directories", (m_work / "none.txt").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(m_work / "data" / "mydirdata.xml"));

    // A damaged mydirdata.xml is not written over.
    test::WriteFileBytes(m_work / "data" / "mydirdata.xml", "<r><directory name='x'");
    const test::ProgramRun damaged = Import();
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.err.find("cannot be read as a directory database"), std::string::npos) << damaged.err;
    EXPECT_EQ(test::ReadFileBytes(m_work / "data" / "mydirdata.xml"), "<r><directory name='x'");

    const test::ProgramRun both = Vantorel({"--import-directories", "a.txt", "--check-database"});
    EXPECT_EQ(both.status, 2);
}

} // namespace
} // namespace vantorel
