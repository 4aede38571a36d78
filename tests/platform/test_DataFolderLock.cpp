// The data folder's lock: one holder at a time, given back when its holder
// goes. flock locks belong to an open file, so two locks taken in one process
// stand for two processes here.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/DataFolderLock.h"
#include "support/TempDir.h"

namespace vantorel {
namespace {

using test::TempDir;

TEST(DataFolderLock, OneHolderAtATimeUntilItLetsGo) {
    TempDir folder;
    std::string error;
    DataFolderLock first;
    ASSERT_EQ(first.TryAcquire(folder.Path(), error), DataFolderLock::Result::Acquired) << error;
    EXPECT_TRUE(first.Held());
    {
        DataFolderLock second;
        EXPECT_EQ(second.TryAcquire(folder.Path(), error), DataFolderLock::Result::HeldByOther);
        EXPECT_FALSE(second.Held());
    }
    // Another folder has a lock of its own.
    TempDir other;
    DataFolderLock beside;
    EXPECT_EQ(beside.TryAcquire(other.Path(), error), DataFolderLock::Result::Acquired) << error;

    first.Release();
    DataFolderLock after;
    EXPECT_EQ(after.TryAcquire(folder.Path(), error), DataFolderLock::Result::Acquired) << error;
}

TEST(DataFolderLock, TheLockFileIsPrivateAndAFolderThatIsNotThereFails) {
    TempDir folder;
    std::string error;
    {
        DataFolderLock lock;
        ASSERT_EQ(lock.TryAcquire(folder.Path(), error), DataFolderLock::Result::Acquired) << error;
    }
    struct stat info {};
    ASSERT_EQ(::stat(DataFolderLock::LockFilePath(folder.Path()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    DataFolderLock missing;
    EXPECT_EQ(missing.TryAcquire(folder / "not-there", error), DataFolderLock::Result::Failed);
    EXPECT_NE(error.find("not-there"), std::string::npos) << error;
}

} // namespace
} // namespace vantorel
