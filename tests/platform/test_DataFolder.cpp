#include "platform/DataFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(DataFolder, OverrideWins) {
    TempDir exeDir;
    test::WriteFileBytes(exeDir / "dirdata.xml", "<r/>");
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.overrideDir = "/somewhere/else";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/somewhere/else"));
}

TEST(DataFolder, ExecutableFolderWhenItHoldsTheDatabaseAndIsWritable) {
    TempDir exeDir;
    test::WriteFileBytes(exeDir / "dirdata.xml", "<r/>");
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.home = "/home/user";
    EXPECT_EQ(ResolveDataFolder(inputs), exeDir.Path());
}

TEST(DataFolder, UserFolderWhenExecutableFolderHasNoDatabase) {
    TempDir exeDir;
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.home = "/home/user";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/user/.local/share/vantorel"));
    inputs.xdgDataHome = "/data";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/data/vantorel"));
    inputs.xdgDataHome = "relative/ignored";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/user/.local/share/vantorel"));
}

TEST(DataFolder, UserFolderWhenExecutableFolderIsReadOnly) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into read-only folders";
    }
    TempDir exeDir;
    test::WriteFileBytes(exeDir / "dirdata.xml", "<r/>");
    fs::permissions(exeDir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    DataFolderInputs inputs;
    inputs.executableDir = exeDir.Path();
    inputs.home = "/home/user";
    EXPECT_EQ(ResolveDataFolder(inputs), fs::path("/home/user/.local/share/vantorel"));
}

TEST(DataFolder, PrepareCopiesTheShippedDatabaseOnceAndKeepsTheUsersOwn) {
    TempDir root;
    const fs::path shipped = root / "shipped.xml";
    test::WriteFileBytes(shipped, "<r><directory name='A'/></r>");
    const fs::path folder = root.Path() / "nested" / "vantorel";

    ASSERT_TRUE(PrepareDataFolder(folder, {root / "missing.xml", shipped}));
    EXPECT_EQ(test::ReadFileBytes(folder / "dirdata.xml"), "<r><directory name='A'/></r>");

    test::WriteFileBytes(folder / "dirdata.xml", "<r/>");
    ASSERT_TRUE(PrepareDataFolder(folder, {shipped}));
    EXPECT_EQ(test::ReadFileBytes(folder / "dirdata.xml"), "<r/>");
    EXPECT_FALSE(fs::exists(folder / "dirdata.xml.part"));
}

TEST(DataFolder, PrepareWithoutShippedDatabaseStillCreatesTheFolder) {
    TempDir root;
    const fs::path folder = root / "vantorel";
    EXPECT_TRUE(PrepareDataFolder(folder, {}));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder / "dirdata.xml"));
}

TEST(DataFolder, PrepareFailsWhenTheFolderCannotBeCreated) {
    TempDir root;
    test::WriteFileBytes(root / "file", "x");
    EXPECT_FALSE(PrepareDataFolder(root / "file" / "vantorel", {}));
}

} // namespace
} // namespace vantorel
