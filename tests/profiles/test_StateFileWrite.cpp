// The state file on disk: reading it, and writing it so that a failure at any
// step leaves the old file as it was.

#include "profiles/StateFile.h"
#include "profiles/StateFileOps.h"
#include "StateFileTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Two profiles named Site and Other site, each with the owner e-mail and sentPerProfile marks
// named Directory 0, Directory 1 and so on.
CProfileList SampleList(std::size_t sentPerProfile = 3) {
    CProfileList list;
    for (const char* name : {"Site", "Other site"}) {
        CProfile profile;
        profile.m_strName = name;
        profile.m_strEmail = "owner@example.org";
        list.AddProfile(profile);
        for (std::size_t i = 0; i < sentPerProfile; ++i) {
            list.MarkSent(name, "Directory " + std::to_string(i));
        }
    }
    return list;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Keeps the permission bits, including setuid, setgid and sticky, and drops the file type
    // bits.
    return st.st_mode & 07777;
}

TEST(StateFileWrite, WritesAndReadsBackWithNothingLeftBehind) {
    TempDir dir;
    const fs::path path = dir / "sv.dat";
    // The error starts non-empty so the test shows that a success clears it.
    std::string error = "stale";
    ASSERT_TRUE(WriteStateFile(path, "Site", SampleList(), error));
    EXPECT_EQ(error, "");
    // Only sv.dat remains, so the temporary file was renamed into place rather than left beside
    // it.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"sv.dat"}));
    EXPECT_EQ(ModeOf(path), 0600u) << "profiles hold e-mail addresses";

    const std::string bytes = test::ReadFileBytes(path);
    // The writer uses bare LF line ends and ends the last line with one.
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');

    std::string lastProfileName;
    CProfileList read;
    ASSERT_TRUE(ReadStateFile(path, lastProfileName, read));
    EXPECT_EQ(lastProfileName, "Site");
    EXPECT_EQ(read.Profiles(), SampleList().Profiles());
}

// An old file that an earlier version left readable by others becomes
// private with the next save: the profiles hold e-mail addresses.
TEST(StateFileWrite, ReplacesALongerOldFileAndMakesItPrivate) {
    TempDir dir;
    const fs::path path = dir / "sv.dat";
    // The 100000-byte old file is far longer than the new contents, so any of its bytes left after
    // them would show.
    test::WriteFileBytes(path, std::string(100000, 'x'));
    ::chmod(path.c_str(), 0644);
    std::string error;
    ASSERT_TRUE(WriteStateFile(path, "", CProfileList(), error));
    EXPECT_EQ(test::ReadFileBytes(path), "\n0\n");
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(StateFileWrite, ReadsAFileWrittenWithWindowsLineEnds) {
    TempDir dir;
    const fs::path path = dir / "sv.dat";
    test::WriteFileBytes(path, "Site\r\n1\r\nSite\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n2\r\nAlpha\r\nBeta\r\n");
    std::string lastProfileName;
    CProfileList read;
    ASSERT_TRUE(ReadStateFile(path, lastProfileName, read));
    EXPECT_EQ(lastProfileName, "Site");
    EXPECT_EQ(read.Profiles(), test::ReadState(test::kSiteExample).profiles.Profiles());
}

TEST(StateFileWrite, AFileThatCannotBeReadChangesNothing) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    CProfileList list = SampleList();
    std::string lastProfileName = "unchanged";
    EXPECT_FALSE(ReadStateFile(dir / "missing.dat", lastProfileName, list));
    // A folder opens, but each read from it fails; neither call may change the name or the list.
    EXPECT_FALSE(ReadStateFile(dir / "folder", lastProfileName, list)) << "opens, but every read fails";
    EXPECT_EQ(lastProfileName, "unchanged");
    EXPECT_EQ(list.Profiles(), SampleList().Profiles());

    // A first run is no error; a file that is there but unreadable is.
    std::string error = "stale";
    EXPECT_FALSE(ReadStateFile(dir / "missing.dat", lastProfileName, list, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(ReadStateFile(dir / "folder", lastProfileName, list, error));
    // The message joins the path and the system's text for the error, here EISDIR.
    EXPECT_EQ(error, "Could not read your profiles from " + (dir / "folder").string() + ": Is a directory");
    test::WriteFileBytes(dir / "sv.dat", test::kSiteExample);
    // A success after failures clears the error text.
    EXPECT_TRUE(ReadStateFile(dir / "sv.dat", lastProfileName, list, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(lastProfileName, "Site");
}

// Running as root, a folder without write permission is still writable, so
// real failures come from paths that cannot hold the file at all.
TEST(StateFileWrite, RealFailuresComeBackAsMessages) {
    TempDir dir;
    test::WriteFileBytes(dir / "plain-file", "not a folder");
    std::string error;
    const fs::path insideAFile = dir / "plain-file" / "sv.dat";
    // A regular file in the path makes creating the temporary file fail with ENOTDIR.
    EXPECT_FALSE(WriteStateFile(insideAFile, "", SampleList(), error));
    EXPECT_EQ(error, "Could not save your profiles to " + insideAFile.string() + ": Not a directory");

    // sv.dat is a folder: the temporary file is written, the rename is refused.
    const fs::path folderInTheWay = dir / "sv.dat";
    fs::create_directory(folderInTheWay);
    test::WriteFileBytes(folderInTheWay / "keep", "kept");
    EXPECT_FALSE(WriteStateFile(folderInTheWay, "", SampleList(), error));
    EXPECT_EQ(error, "Could not save your profiles to " + folderInTheWay.string() + ": Is a directory");
    // Only these two entries remain, so the temporary file written before the refused rename was
    // removed.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"plain-file", "sv.dat"}));
    EXPECT_EQ(test::ReadFileBytes(folderInTheWay / "keep"), "kept");
}

// Calls that fail at one chosen step; everything else goes to the system.
struct Fault {
    // The step the fault hits, matched by name in FailingAt.
    const char* step;
    // The errno value the failing call leaves.
    int error;
    // The system's text for that errno, expected at the end of the message.
    const char* reason;
};

// Starts from the system calls and replaces each with a wrapper that, at the named step, sets
// errno and returns -1; a step name that matches none leaves every call working.
StateFileOps FailingAt(const Fault& fault, std::string& temporaryName) {
    StateFileOps ops = SystemStateFileOps();
    const std::string step = fault.step;
    const int error = fault.error;
    auto fail = [error]() {
        errno = error;
        return -1;
    };
    ops.createTemporary = [=, &temporaryName](char* pathTemplate) {
        if (step == "create") {
            return fail();
        }
        // The system call fills the template in place, so the chosen name is read after the call.
        const int fd = SystemStateFileOps().createTemporary(pathTemplate);
        temporaryName = pathTemplate;
        return fd;
    };
    // The lambda below copies its captures and cannot change them; keeping the counter behind a
    // shared pointer lets it grow and shares it across every copy of the function.
    auto writes = std::make_shared<int>(0);
    ops.write = [=](int fd, const void* data, std::size_t size) -> ssize_t {
        ++*writes;
        // For "write midway" the first call writes only half and any later call fails, so the
        // expected error appears only if the writer calls again for the rest.
        if (step == "write" || (step == "write midway" && *writes > 1)) {
            return fail();
        }
        // Midway: the first call writes only half, as a disk that fills up does.
        return ::write(fd, data, step == "write midway" ? size / 2 : size);
    };
    ops.sync = [=](int fd) { return step == "sync" ? fail() : ::fsync(fd); };
    ops.close = [=](int fd) {
        // The descriptor is closed before the failure is reported, so the fault leaves no
        // descriptor open.
        const int result = ::close(fd);
        return step == "close" ? fail() : result;
    };
    ops.rename = [=](const char* from, const char* to) { return step == "rename" ? fail() : ::rename(from, to); };
    return ops;
}

TEST(StateFileWrite, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
    const Fault faults[] = {
        {"create", EACCES, "Permission denied"},
        {"write", ENOSPC, "No space left on device"},
        {"write midway", ENOSPC, "No space left on device"},
        {"sync", EIO, "Input/output error"},
        {"close", EDQUOT, "Disk quota exceeded"},
        {"rename", EXDEV, "Invalid cross-device link"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.step);
        TempDir dir;
        const fs::path path = dir / "sv.dat";
        // The old file holds one mark per profile; the new list below holds 2000 per profile, so
        // its contents are large.
        const std::string old = test::WriteState("Old", SampleList(1));
        test::WriteFileBytes(path, old);

        std::string temporaryName;
        std::string error;
        const CProfileList list = SampleList(2000);
        EXPECT_FALSE(WriteStateFileWith(FailingAt(fault, temporaryName), path, "Site", list, error));
        EXPECT_EQ(error, "Could not save your profiles to " + path.string() + ": " + fault.reason);
        EXPECT_EQ(test::ReadFileBytes(path), old);
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"sv.dat"}));
        // The create fault fails before any name is chosen, so temporaryName stays empty then.
        if (std::string(fault.step) != "create") {
            EXPECT_EQ(fs::path(temporaryName).parent_path(), dir.Path()) << "written beside the state file";
        }
    }
}

TEST(StateFileWrite, TheSameCallsWithoutAFaultWriteTheFile) {
    TempDir dir;
    const fs::path path = dir / "sv.dat";
    std::string temporaryName;
    std::string error;
    const CProfileList list = SampleList(2000);
    // The step name none matches no fault, so the same wrappers pass every call to the system.
    ASSERT_TRUE(WriteStateFileWith(FailingAt({"none", 0, ""}, temporaryName), path, "Site", list, error));
    EXPECT_EQ(test::ReadFileBytes(path), test::WriteState("Site", list));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"sv.dat"}));
}

} // namespace
} // namespace vantorel
