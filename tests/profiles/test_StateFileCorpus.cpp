// The state file fuzzer's seeds start from the test fixtures (the fuzzers'
// inputs are replayed in tests/robustness/test_FuzzCorpora.cpp).

#include "StateFileTestSupport.h"
#include "support/ProjectPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantorel {
namespace {

namespace fs = std::filesystem;

TEST(StateFileCorpus, TheSeedsAreTheTestFixtures) {
    const fs::path seeds = fs::path(vantorel::test::ProjectSourceDir()) / "fuzz/corpus/fuzz_statefile";
    EXPECT_EQ(test::ReadFileBytes(seeds / "site-example.dat"), test::kSiteExample);
    const auto windows = test::ReadState(test::ReadFileBytes(seeds / "site-example-crlf.dat"));
    EXPECT_EQ(windows.profiles.Profiles(), test::ReadState(test::kSiteExample).profiles.Profiles());
}

} // namespace
} // namespace vantorel
