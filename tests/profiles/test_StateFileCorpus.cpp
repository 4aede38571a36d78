// Every seed of the state file fuzzer and every input a fuzzing run once
// found at fault (kept with hand-made edge cases of the same kind in
// data/statefile-fuzz-regressions) must keep its round trip stable.

#include "StateFileRoundTrip.h"
#include "StateFileTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantorel {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(StateFileCorpus, SeedsAndFoundFaultsRoundTrip) {
    std::vector<fs::path> files = FilesIn(VANTOREL_STATEFILE_SEEDS);
    const std::size_t seeds = files.size();
    ASSERT_GE(seeds, 8u);
    // The found faults' folder is part of the sources: without it this test
    // would check the seeds alone and still pass.
    ASSERT_TRUE(fs::is_directory(VANTOREL_STATEFILE_REGRESSIONS)) << VANTOREL_STATEFILE_REGRESSIONS;
    const auto found = FilesIn(VANTOREL_STATEFILE_REGRESSIONS);
    ASSERT_FALSE(found.empty()) << VANTOREL_STATEFILE_REGRESSIONS;
    files.insert(files.end(), found.begin(), found.end());
    for (const fs::path& file : files) {
        EXPECT_EQ(fuzz::CheckStateFileRoundTrip(test::ReadFileBytes(file)), "") << file;
    }
}

TEST(StateFileCorpus, TheSeedsAreTheTestFixtures) {
    const fs::path seeds = VANTOREL_STATEFILE_SEEDS;
    EXPECT_EQ(test::ReadFileBytes(seeds / "site-example.dat"), test::kSiteExample);
    const auto windows = test::ReadState(test::ReadFileBytes(seeds / "site-example-crlf.dat"));
    EXPECT_EQ(windows.profiles.Profiles(), test::ReadState(test::kSiteExample).profiles.Profiles());
}

} // namespace
} // namespace vantorel
