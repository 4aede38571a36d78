// The session with profiles.ini beside the state file: skipped directories,
// the counts, the fill with variants and custom fields, the texts told to the
// observers, and both files kept by their rules. A real session over real
// files in a folder of their own; the window is a recording stand-in.

#include "profiles/StateFile.h"
#include "session/SubmissionSession.h"
#include "support/ManualClock.h"
#include "support/RecordingSessionView.h"
#include "support/RecordingUserMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::test {
namespace {

using RecordingView = RecordingSessionView;

// Collects, in arrival order, the texts each filled page reports and the name of each directory
// opened. The other two strings that OnDirectoryOpened gets are ignored.
class FillRecorder : public SessionObserver {
public:
    void OnPageFilled(const FillResult& result) override { texts.push_back(result.texts); }
    void OnDirectoryOpened(const std::string&, const std::string& directory, const std::string&) override {
        opened.push_back(directory);
    }
    std::vector<std::string> texts;
    std::vector<std::string> opened;
};

// A state file with one profile, Site, whose own title and description come first among its texts
// (as the fill plan shows) and whose one sent directory is Delta.
const char* const kSite = "Site\n1\nSite\nhttp://site.example/\nOwn title\nOwn description\n\n\n\n\n\n\n1\nDelta\n";

class SessionExtras : public ::testing::Test {
protected:
    // Four directories, and their file order gives the indexes the tests use: Alpha 0, Beta 1,
    // Gamma 2, Delta 3. Only Alpha has form items, and their values carry #...# markers that the
    // fill replaces from the profile and its custom fields.
    void SetUp() override {
        WriteFileBytes(m_data / "dirdata.xml",
                       "<r><directory name='Alpha' submiturl='http://alpha.test/'>"
                       "<item name='title' type='text' value='#title#'/>"
                       "<item name='phone' type='text' value='Call #phone# (#city#)'/>"
                       "<item name='url' type='text' value='#url#'/></directory>"
                       "<directory name='Beta' submiturl='http://beta.test/'/>"
                       "<directory name='Gamma' submiturl='http://gamma.test/'/>"
                       "<directory name='Delta' submiturl='http://delta.test/'/></r>");
    }

    // The state file and the optional profiles.ini are written before the session exists, so Start
    // reads them. The recorder is added before Start so that it sees whatever Start reports.
    void Start(const std::string& stateFile, const std::string* ini = nullptr) {
        WriteFileBytes(m_data / "sv.dat", stateFile);
        if (ini != nullptr) {
            WriteFileBytes(Ini(), *ini);
        }
        m_session = std::make_unique<SubmissionSession>(m_messages, m_clock, m_view, DataPaths::In(m_data.Path()));
        m_session->AddObserver(m_recorder);
        m_session->Start("about:blank");
    }
    std::filesystem::path Ini() const { return m_data / "profiles.ini"; }

    TempDir m_data;
    RecordingUserMessages m_messages;
    ManualClock m_clock{1000};
    RecordingView m_view;
    FillRecorder m_recorder;
    std::unique_ptr<SubmissionSession> m_session;
};

TEST_F(SessionExtras, SkippedDirectoriesArePassedOverAndCountedWhileTheirEntriesStayAsTheyAre) {
    // skip= lists directory names, each one ended by a semicolon.
    const std::string ini = "[c]\nname=Site\nskip=Beta;Delta;\n";
    Start(kSite, &ini);
    const std::vector<std::string> entries = {"Alpha [not sent]", "Beta [not sent]", "Gamma [not sent]",
                                              "Delta [sent]"};
    // Skipping shows nowhere in the entries' texts, which tell only sent or not sent.
    EXPECT_EQ(m_view.entries, entries);
    EXPECT_FALSE(m_session->IsSkipped(0));
    EXPECT_TRUE(m_session->IsSkipped(1));
    EXPECT_TRUE(m_session->IsSkipped(3));
    // Delta is sent as well as skipped: it counts as sent.
    EXPECT_EQ(m_session->Counts(), (DirectoryCounts{1, 4, 1}));

    // From index 0 the search opens Gamma, not Alpha at that index, and it passes over the skipped
    // Beta.
    m_session->OpenNextUnsent(0);
    EXPECT_EQ(m_recorder.opened, std::vector<std::string>{"Gamma"});

    // Skipping Gamma too leaves only Alpha; the entries' texts never change.
    EXPECT_TRUE(m_session->SetSkipped(2, true, -1));
    // Skipping the same directory a second time changes nothing and returns false.
    EXPECT_FALSE(m_session->SetSkipped(2, true, -1));
    EXPECT_EQ(m_view.entries, entries);
    // The third count follows the skipped directories that are not sent: here Beta and Gamma.
    // Delta stays out of it because it is sent.
    EXPECT_EQ(m_session->Counts(), (DirectoryCounts{1, 4, 2}));
    // A newly skipped name goes at the end of the skip= list, and the list is written back at
    // once.
    EXPECT_EQ(ReadFileBytes(Ini()), "[c]\nname=Site\nskip=Beta;Delta;Gamma;\n");
    // With Beta, Gamma and Delta passed over, the search from index 0 comes round to Alpha.
    m_session->OpenNextUnsent(0);
    EXPECT_EQ(m_recorder.opened.back(), "Alpha");
    EXPECT_TRUE(m_session->SetSkipped(0, true, -1));
    m_session->OpenNextUnsent(0);
    // Once nothing is left to open, the session tells the user instead of opening a directory.
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Every directory is marked sent or skipped for Site.");

    // Unskipping Beta takes it out of the list and keeps the other names in order. The third count
    // goes from 3 (Beta, Gamma, Alpha) back to 2.
    EXPECT_TRUE(m_session->SetSkipped(1, false, -1));
    EXPECT_EQ(m_session->Counts(), (DirectoryCounts{1, 4, 2}));
    EXPECT_EQ(ReadFileBytes(Ini()), "[c]\nname=Site\nskip=Delta;Gamma;Alpha;\n");
}

TEST_F(SessionExtras, TheFillUsesVariantsAndCustomFieldsAndTellsWhichTextWasChosen) {
    const std::string ini = "[c]\nname=Site\ntitle-variants=Second title;Short\n"
                            "field-phone=+1 555 0100\nfield-city=Springfield\n";
    Start(kSite, &ini);
    // Selecting Alpha and letting the timer run makes one fill plan, which the view records as
    // JSON.
    m_session->OnSelchangeDirectoryList(0);
    m_session->OnTimer();
    // Each marker is replaced by the custom field of that name, so "Call #phone# (#city#)" becomes
    // "Call +1 555 0100 (Springfield)".
    ASSERT_EQ(m_view.plans.size(), 1u);
    // "Alpha" sums to 486: of three titles that fit (maxlength 12 or more, or
    // none) 486 % 3 = 0 picks the own title, and so does 486 % 2 of the two
    // that fit from 9 on; from 5 only "Short" fits; below that none does.
    EXPECT_EQ(m_view.plans[0], "[{\"name\":\"title\",\"index\":0,\"value\":\"Own title\","
                               "\"texts\":[\"Own title\",\"Second title\",\"Short\"],"
                               "\"choices\":[[9,0],[5,2],[0,0]]},"
                               "{\"name\":\"phone\",\"index\":0,\"value\":\"Call +1 555 0100 (Springfield)\"},"
                               "{\"name\":\"url\",\"index\":0,\"value\":\"http://site.example/\"}]");

    // Index 2 of the title's texts is "Short", so observers are told "title: Short". They are told
    // nothing for phone and url, which get -1 and have no texts to choose from.
    FillResult result;
    result.ok = true;
    result.choices = {2, -1, -1};
    m_session->OnPageFilled(result);
    EXPECT_EQ(m_recorder.texts, std::vector<std::string>{"title: Short"});
}

TEST_F(SessionExtras, TheStateFileIsWrittenByteForByteAsWithoutExtras) {
    // The ini holds a variant, a skip and a field for Site, and none of them may show in the state
    // file.
    const std::string ini = "[c]\nname=Site\ntitle-variants=Second title\nskip=Beta\nfield-phone=1\n";
    Start(kSite, &ini);
    // The saved state file matches kSite byte for byte, so nothing from profiles.ini goes into it.
    ASSERT_TRUE(m_session->SaveStateFile());
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), kSite);
    // Nothing changed in the extras: the file is as the user wrote it.
    EXPECT_EQ(ReadFileBytes(Ini()), ini);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(SessionExtras, WithoutProfilesIniNoneIsCreatedAndTheCountsAreTheOldOnes) {
    // No ini is passed, so only the state file exists.
    Start(kSite);
    ASSERT_TRUE(m_session->SaveStateFile());
    // A save with no extras to keep creates no profiles.ini.
    EXPECT_FALSE(std::filesystem::exists(Ini()));
    // There is no skip list, so the third count is 0.
    EXPECT_EQ(m_session->Counts(), (DirectoryCounts{1, 4, 0}));
    EXPECT_EQ(ReadFileBytes(m_data / "sv.dat"), kSite);
}

TEST_F(SessionExtras, ADamagedProfilesIniIsToldOnceAndNeitherBlocksNorIsWritten) {
    // The "[unclosed" line makes the file unreadable, so even its well-formed skip=Beta is not
    // used.
    const std::string ini = "[c]\nname=Site\nskip=Beta\n[unclosed\n";
    Start(kSite, &ini);
    // One warning is given at start, and it names profiles.ini.
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_NE(m_messages.Messages()[0].text.find("profiles.ini"), std::string::npos);
    EXPECT_EQ(m_messages.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(m_session->IsSkipped(1));

    // Skipping and marking by hand still work, and the state file still saves. The unreadable ini
    // is kept byte for byte and the warning is not repeated.
    EXPECT_TRUE(m_session->SetSkipped(2, true, -1));
    EXPECT_TRUE(m_session->MarkSentByHand(0, -1));
    EXPECT_TRUE(m_session->SaveStateFile());
    EXPECT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(ReadFileBytes(Ini()), ini);
    // Reading the state file back shows that Alpha's hand-marked sending reached the file.
    std::string last;
    CProfileList stored;
    ASSERT_TRUE(ReadStateFile(m_data / "sv.dat", last, stored));
    EXPECT_TRUE(stored.IsSent("Site", "Alpha"));
}

// Without a state file (a first run, or one set aside by hand) a profiles.ini
// that is there is read all the same: one that cannot be read is told once
// and kept, not written over by the first save of a profile with extras.
TEST_F(SessionExtras, WithoutAStateFileAProfilesIniThatCannotBeReadIsNeverWrittenOver) {
    const std::string damaged = "[c]\nname=Site\nskip=Beta\n[unclosed\n";
    const std::string valid = "[c]\nname=Site\nfield-phone=1\n\n[other]\nname=Nobody\n";
    // Each case gives what to put at the ini's path and how many messages that should cause.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        std::size_t told;
    };
    const std::vector<Case> cases = {
        {"damaged", [&](const std::filesystem::path& ini) { WriteFileBytes(ini, damaged); }, 1},
        {"a folder of that name",
         [](const std::filesystem::path& ini) { std::filesystem::create_directories(ini / "kept"); }, 1},
        {"readable", [&](const std::filesystem::path& ini) { WriteFileBytes(ini, valid); }, 0},
    };
    // Each case gets a fresh data folder with one directory and no state file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        WriteFileBytes(data / "dirdata.xml", "<r><directory name='Alpha' submiturl='http://alpha.test/'/></r>");
        c.make(data / "profiles.ini");
        RecordingUserMessages messages;
        RecordingView view;
        SubmissionSession session(messages, m_clock, view, DataPaths::In(data.Path()));
        session.Start("about:blank");
        EXPECT_EQ(messages.Messages().size(), c.told);
        // Adding a profile with a custom field saves the profiles. Whether profiles.ini is written
        // depends on whether it could be read at start.
        session.EditProfiles(
            [](CProfileList& profiles) {
                CProfile added;
                added.m_strName = "Shop";
                ProfileExtras extras;
                extras.fields = {{"city", "Springfield"}};
                added.SetExtras(extras);
                profiles.AddProfile(added);
            },
            [] { return -1; });
        std::string last;
        CProfileList stored;
        ASSERT_TRUE(ReadStateFile(data / "sv.dat", last, stored));
        // With no state file at start, the saved one holds only the added Shop.
        EXPECT_EQ(stored.Profiles().size(), 1u);
        // A folder at the ini's path is left with its contents. An unreadable file keeps its
        // damaged bytes.
        if (std::filesystem::is_directory(data / "profiles.ini")) {
            EXPECT_TRUE(std::filesystem::is_directory(data / "profiles.ini" / "kept"));
        } else if (c.told != 0) {
            EXPECT_EQ(ReadFileBytes(data / "profiles.ini"), damaged);
        } else {
            // A readable file keeps the groups of the profiles it names and gains the new one.
            const std::string bytes = ReadFileBytes(data / "profiles.ini");
            // rfind(x, 0) == 0 tests that the file begins with valid, less valid's final newline.
            EXPECT_EQ(bytes.rfind(valid.substr(0, valid.size() - 1), 0), 0u) << bytes;
            EXPECT_NE(bytes.find("name=Shop\nfield-city=Springfield\n"), std::string::npos) << bytes;
        }
        // The save adds no message in any of the cases.
        EXPECT_EQ(messages.Messages().size(), c.told);
    }
}

TEST_F(SessionExtras, ARenameInTheProfileManagerCarriesTheGroupToTheNextSave) {
    // There are two groups: [c] belongs to Site, and [other] to a name that no profile has.
    const std::string ini = "[c]\nname=Site\nfield-phone=1\n\n[other]\nname=Nobody\n";
    Start(kSite, &ini);
    CProfile edited;
    ASSERT_TRUE(m_session->Profiles().FindProfile("Site", edited));
    edited.m_strName = "Site 2";
    // The rename changes only the name= line of Site's group. Its field, its place and the group
    // for Nobody stay as they were.
    m_session->EditProfiles([&](CProfileList& profiles) { profiles.UpdateProfile("Site", edited); }, [] { return -1; });
    EXPECT_EQ(ReadFileBytes(Ini()), "[c]\nname=Site 2\nfield-phone=1\n\n[other]\nname=Nobody\n");
    // The renamed current profile keeps its phone field.
    EXPECT_EQ(m_session->CurrentProfile().Extras().Field("phone") != nullptr, true);

    // Removing the profile removes its whole group and the blank line after it, leaving [other]
    // alone.
    m_session->EditProfiles([](CProfileList& profiles) { profiles.RemoveProfile("Site 2"); }, [] { return -1; });
    EXPECT_EQ(ReadFileBytes(Ini()), "[other]\nname=Nobody\n");
}

} // namespace
} // namespace vantorel::test
