// The one way a file is replaced: the rules its callers (the state file, the
// update, the data folder's first database) share and do not each pin down.

#include "platform/ReplacementFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sys/stat.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

bool Replace(const fs::path& target, const std::string& bytes, ReplacementMode mode = {}) {
    ReplacementFile file(mode);
    return file.Create(target) && file.Write(bytes.data(), bytes.size()) && file.Install();
}

// A data file is private whatever mode it had (an older version made them
// 0644); a file the user named for an export keeps the mode they gave it.
TEST(ReplacementFile, ADataFileIsAlwaysPrivateAnExportKeepsTheModeOfItsOldFile) {
    struct Case {
        const char* label;
        std::optional<mode_t> oldMode; // none: no old file
        ReplacementMode mode;
        mode_t expected;
    };
    const Case cases[] = {
        {"new file, default", std::nullopt, {}, 0600},
        {"new data file", std::nullopt, kDataFileMode, 0600},
        {"old data file left readable by others", 0644, kDataFileMode, 0600},
        {"old data file, group writable", 0660, {}, 0600},
        {"new export", std::nullopt, {0664, true, true}, 0664},
        {"old export's mode kept", 0640, {0644, true, true}, 0640},
        {"old export's mode kept over a private default", 0664, {0600, true, true}, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path target = dir / "file";
        if (c.oldMode) {
            test::WriteFileBytes(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), *c.oldMode), 0);
        }
        ASSERT_TRUE(Replace(target, "new", c.mode));
        EXPECT_EQ(test::ReadFileBytes(target), "new");
        EXPECT_EQ(ModeOf(target), c.expected);
        EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"file"});
    }
}

// An export's new file gets 0666 less the umask, read without changing it.
TEST(ReplacementFile, AnExportsModeFollowsTheUmask) {
    for (mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
        const mode_t before = ::umask(mask);
        EXPECT_EQ(CurrentUmask(), mask);
        EXPECT_EQ(ExportFileMode().newFile, 0666 & ~mask);
        EXPECT_TRUE(ExportFileMode().keepExisting);
        ::umask(before);
    }
}

TEST(ReplacementFile, UntilInstallTheTargetStaysAndADroppedReplacementLeavesNothing) {
    TempDir dir;
    const fs::path target = dir / "file";
    test::WriteFileBytes(target, "old");
    {
        ReplacementFile file;
        ASSERT_TRUE(file.Create(target));
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(test::ReadFileBytes(target), "old");
        EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u) << "the temporary file sits beside the target";
    }
    EXPECT_EQ(test::ReadFileBytes(target), "old");
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"file"});
}

TEST(ReplacementFile, FailuresNameTheStepTheErrorAndThePath) {
    TempDir dir;
    ReplacementFile noFolder;
    EXPECT_FALSE(noFolder.Create(dir / "missing" / "file"));
    EXPECT_EQ(noFolder.Failure().step, ReplaceFailure::Step::Create);
    EXPECT_EQ(noFolder.Failure().error, ENOENT);
    EXPECT_EQ(noFolder.Failure().path, dir / "missing");

    // The target is a folder: everything goes well up to the rename.
    fs::create_directory(dir / "folder");
    ReplacementFile overAFolder;
    ASSERT_TRUE(overAFolder.Create(dir / "folder"));
    ASSERT_TRUE(overAFolder.Write("x", 1));
    EXPECT_FALSE(overAFolder.Install());
    EXPECT_EQ(overAFolder.Failure().step, ReplaceFailure::Step::Rename);
    EXPECT_EQ(overAFolder.Failure().error, EISDIR);
    EXPECT_EQ(overAFolder.Failure().path, dir / "folder");
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"folder"});
}

TEST(ReplacementFile, ACopyReplacesTheTargetWholeOrNotAtAll) {
    TempDir dir;
    std::string large(5u << 20, 'x'); // past the step at which writes are pushed to disk early
    large[12345] = 'y';
    test::WriteFileBytes(dir / "source", large);
    test::WriteFileBytes(dir / "target", "old");

    EXPECT_FALSE(CopyFileReplacing(dir / "missing", dir / "target"));
    EXPECT_FALSE(CopyFileReplacing(dir.Path(), dir / "target")) << "a folder cannot be read as a file";
    EXPECT_EQ(test::ReadFileBytes(dir / "target"), "old");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"source", "target"}));

    ASSERT_TRUE(CopyFileReplacing(dir / "source", dir / "target"));
    EXPECT_TRUE(test::ReadFileBytes(dir / "target") == large);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"source", "target"}));
}

} // namespace
} // namespace vantorel
