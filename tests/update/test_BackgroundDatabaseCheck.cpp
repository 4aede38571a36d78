#include "update/BackgroundDatabaseCheck.h"

#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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

// The threads of this process, as the system counts them.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// A thread that has been joined leaves the system's list a moment after the
// join returns; one left running never does.
bool ThreadCountComesBackTo(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(BackgroundDatabaseCheck, DroppedWithoutFinishWhileBlocksWait) {
    const std::string database = test::MakeDatabase(10000);
    ASSERT_GT(database.size(), BackgroundDatabaseCheck::kMaxQueuedBytes) << "blocks must be left waiting";
    const std::size_t threadsBefore = ThreadCount();
    auto check = std::make_unique<BackgroundDatabaseCheck>();
    EXPECT_EQ(ThreadCount(), threadsBefore + 1) << "the check parses on a thread of its own";
    EXPECT_TRUE(FeedInBlocks(*check, database, 65536));
    // Returns: the thread drops the blocks still queued and has ended, not
    // been left behind to parse them.
    check.reset();
    EXPECT_TRUE(ThreadCountComesBackTo(threadsBefore));
}

} // namespace
} // namespace vantorel
