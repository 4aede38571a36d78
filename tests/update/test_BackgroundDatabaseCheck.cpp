#include "update/BackgroundDatabaseCheck.h"

#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel {
namespace {

// Feeds the document in blocks; returns false at the first refused block.
bool FeedInBlocks(BackgroundDatabaseCheck& check, const std::string& document, std::size_t block) {
    for (std::size_t offset = 0; offset < document.size(); offset += block) {
        if (!check.Feed(document.data() + offset, std::min(block, document.size() - offset))) {
            return false;
        }
    }
    return true;
}

// Several times the queue's size: the feeder waits for the parse, nothing is lost.
TEST(BackgroundDatabaseCheck, LargeDatabasePassesThroughTheBoundedQueue) {
    const std::string database = test::MakeDatabase(10000);
    ASSERT_GT(database.size(), 3 * BackgroundDatabaseCheck::kMaxQueuedBytes);
    BackgroundDatabaseCheck check;
    EXPECT_TRUE(FeedInBlocks(check, database, 16384));
    EXPECT_TRUE(check.Finish());
}

TEST(BackgroundDatabaseCheck, RefusedDocumentStopsTheFeedOrTheFinish) {
    const std::string page = "<!DOCTYPE html><Html><body>" + std::string(4u << 20, 'x') + "</body></Html>";
    BackgroundDatabaseCheck check;
    // The parse refuses at the root; a feeder that keeps going is told so
    // once the queue has filled, at the latest.
    EXPECT_FALSE(FeedInBlocks(check, page, 16384));
    EXPECT_FALSE(check.Finish());

    BackgroundDatabaseCheck cutOff;
    const std::string start = "<r><directory name='a'>";
    EXPECT_TRUE(cutOff.Feed(start.data(), start.size()));
    EXPECT_FALSE(cutOff.Finish());
}

TEST(BackgroundDatabaseCheck, DroppedWithoutFinishWhileBlocksWait) {
    const std::string database = test::MakeDatabase(3000);
    auto check = std::make_unique<BackgroundDatabaseCheck>();
    EXPECT_TRUE(FeedInBlocks(*check, database, 65536));
    check.reset(); // returns: the thread drops the rest and ends
    SUCCEED();
}

} // namespace
} // namespace vantorel
