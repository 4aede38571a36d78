// Every seed of the fuzzers and every input a fuzzing run once found at fault
// (kept in data/<fuzzer>-regressions, with hand-made edge cases of the same
// kind) must keep the fuzzers' properties: replayed here on each test run.

#include "DirectoryDbQueries.h"
#include "support/ProjectPaths.h"
#include "ImportChecks.h"
#include "MinisignParse.h"
#include "ProfilesCsvChecks.h"
#include "ProfilesIniChecks.h"
#include "StateFileRoundTrip.h"
#include "UpdateChunkChecks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Collects every file in the fuzzer's seed corpus folder and in its regressions folder into one
// list. A missing folder counts as a test failure, but the other folder is still read, so the
// replay goes on.
std::vector<fs::path> Inputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const fs::path& folder :
         {fs::path(vantorel::test::ProjectSourceDir()) / "fuzz/corpus" / target,
          fs::path(vantorel::test::ProjectSourceDir()) / "tests/robustness/data" / (target + "-regressions")}) {
        // Both folders are part of the sources: without one, a replay would
        // check less and still pass.
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        if (!fs::is_directory(folder)) {
            continue;
        }
        // Only the folder's direct entries are taken; subfolders are not descended into.
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    // directory_iterator yields entries in no set order. Sorting makes the replay order, and the
    // order of failure messages, the same on every run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzCorpora, DirectoryDatabaseInputsKeepTheQueryProperties) {
    const std::vector<fs::path> files = Inputs("fuzz_directorydb");
    // The floor guards against a corpus that was emptied or misplaced and would pass with nothing
    // checked. Seeds can be added without touching it, since it is a minimum and not an exact
    // count.
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        // Each check returns an empty string when all its properties hold and a description of the
        // broken one otherwise. The file path is appended so that a failure names its input.
        EXPECT_EQ(fuzz::CheckDirectoryDatabase(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(FuzzCorpora, UpdateChunkInputsKeepTheStreamProperties) {
    const std::vector<fs::path> files = Inputs("fuzz_update_chunks");
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckUpdateChunks(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(FuzzCorpora, StateFileInputsRoundTrip) {
    const std::vector<fs::path> files = Inputs("fuzz_statefile");
    ASSERT_GE(files.size(), 13u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckStateFileRoundTrip(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(FuzzCorpora, ProfilesCsvInputsReadBackThroughTheExport) {
    const std::vector<fs::path> files = Inputs("fuzz_profiles_csv");
    ASSERT_GE(files.size(), 9u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckProfilesCsv(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(FuzzCorpora, ProfilesIniInputsReadBackAfterAWrite) {
    const std::vector<fs::path> files = Inputs("fuzz_profiles_ini");
    ASSERT_GE(files.size(), 7u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckProfilesIni(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(FuzzCorpora, DirectoryListInputsKeepTheListProperties) {
    const std::vector<fs::path> files = Inputs("fuzz_directory_list");
    ASSERT_GE(files.size(), 7u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckDirectoryList(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(FuzzCorpora, PageInputsKeepTheFormAnalysisProperties) {
    const std::vector<fs::path> files = Inputs("fuzz_form_analysis");
    ASSERT_GE(files.size(), 8u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckFormAnalysis(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(FuzzCorpora, MinisignInputsKeepTheParserAndVerifierProperties) {
    const std::vector<fs::path> files = Inputs("fuzz_minisign");
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckMinisignParse(test::ReadFileBytes(file)), "") << file;
    }
}

// The fixed signatures the minisign fuzzer's property rests on do verify, and
// only with the fixed key: the property is not vacuous.
TEST(FuzzCorpora, MinisignFuzzerSignaturesVerifyWithTheFixedKeyOnly) {
    // Each fixed signature must pass on the signed message and fail on a different message. It
    // must also fail once its own text is changed, so the property the fuzzer checks cannot hold
    // trivially.
    for (const std::string_view good : fuzz::kGoodSignatures) {
        EXPECT_EQ(VerifyMinisign(fuzz::kSignedMessage, good, fuzz::kFixedPublicKey), "");
        EXPECT_NE(VerifyMinisign("<r/>", good, fuzz::kFixedPublicKey), "");
        std::string changed(good);
        // Overwrites the first character after the first "file:" in the signature text, so that
        // text must contain "file:". Verification must then fail, showing that this part of the
        // text is covered by the check too.
        changed[changed.find("file:") + 5] = 'D';
        EXPECT_NE(VerifyMinisign(fuzz::kSignedMessage, changed, fuzz::kFixedPublicKey), "");
    }
}

// The input layout the chunk fuzzer relies on.
TEST(FuzzCorpora, UpdateChunkInputsAreCutAsTheirTrailerSays) {
    // Seven stream bytes followed by a five-byte trailer (2, 0, 1, 0, 2). The expected cut gives
    // one two-byte delivery and then one byte each for the rest of "abcdefg".
    const std::string input = std::string("abcdefg") + '\x02' + '\x00' + '\x01' + '\x00' + '\x02';
    const fuzz::ChunkedStream cut = fuzz::SplitInput(input);
    EXPECT_EQ(cut.stream, "abcdefg");
    EXPECT_EQ(cut.deliveries, (std::vector<std::string_view>{"ab", "c", "d", "e", "f", "g"}));
    EXPECT_FALSE(cut.threaded);
    // A trailer byte with its high bit set is expected to select the threaded delivery.
    EXPECT_TRUE(fuzz::SplitInput(std::string("x\x80", 2)).threaded);
    // An empty input gives no deliveries at all rather than failing.
    EXPECT_EQ(fuzz::SplitInput("").deliveries, std::vector<std::string_view>{});
}

} // namespace
} // namespace vantorel
