// The evidence folder: safe file names from any profile or directory name,
// private files written whole, and the size limit that removes the oldest
// pictures and nothing else.

#include "history/Evidence.h"

#include "platform/LeftoverFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantorel::test {
namespace {

TEST(EvidenceNames, EveryNameBecomesASafeFileName) {
    struct Case {
        std::string name;
        std::string part;
    };
    const Case cases[] = {
        {"Acme Links", "Acme_Links"},
        {"../../etc/passwd", "______etc_passwd"},
        {".hidden", "_hidden"},
        {"", "_"},
        {"a/b\\c:d", "a_b_c_d"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"Ünïcode", "__n__code"},
        {std::string(300, 'x'), std::string(40, 'x')},
        {"keep-this_one", "keep-this_one"},
    };
    for (const Case& c : cases) {
        const std::string part = EvidenceNamePart(c.name);
        EXPECT_EQ(part, c.part) << c.name;
        EXPECT_EQ(part.find('/'), std::string::npos);
        EXPECT_NE(part.front(), '.');
        EXPECT_LE(part.size(), 40u);

        const std::string file = EvidenceFileName("acme", c.name, 1765763700, EvidenceKind::Answer);
        EXPECT_TRUE(IsEvidenceFileName(file)) << file;
        EXPECT_EQ(std::filesystem::path(file).filename().string(), file);
        EXPECT_LE(file.size(), 120u);
    }
    EXPECT_EQ(EvidenceFileName("acme", "Dir", 1765763700, EvidenceKind::Submitted).substr(0, 11), "acme__Dir__");
    EXPECT_NE(EvidenceFileName("acme", "Dir", 1765763700, EvidenceKind::Submitted)
                  .find("__20251215-015500-submitted.png"),
              std::string::npos);
    // Names made alike still differ.
    EXPECT_NE(EvidenceFileName("p", "a/b", 0, EvidenceKind::Answer), EvidenceFileName("p", "a_b", 0, EvidenceKind::Answer));

    for (const char* other : {"notes.txt", "picture.png", ".writing-abc123", "acme__Dir__1234abcd__20251215-015500-x.png",
                              "../acme__Dir__1234abcd__20251215-015500-answer.png"}) {
        EXPECT_FALSE(IsEvidenceFileName(other)) << other;
    }
}

unsigned Mode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(EvidenceFolderTest, SavesPrivatePicturesAndFindsThoseOfADirectory) {
    TempDir data;
    const EvidenceFolder folder(data / "evidence");
    std::string error;
    const std::filesystem::path first = folder.Save("acme", "../Dir", 100, EvidenceKind::Submitted, "png1", error);
    ASSERT_TRUE(error.empty()) << error;
    const std::filesystem::path second = folder.Save("acme", "../Dir", 100, EvidenceKind::Submitted, "png2", error);
    const std::filesystem::path answer = folder.Save("acme", "../Dir", 101, EvidenceKind::Answer, "png3", error);
    folder.Save("bravo", "../Dir", 100, EvidenceKind::Answer, "png4", error);
    EXPECT_EQ(first.parent_path(), data / "evidence");
    EXPECT_NE(first, second); // the same second: a name of its own
    EXPECT_TRUE(IsEvidenceFileName(second.filename().string())) << second;
    EXPECT_EQ(ReadFileBytes(second), "png2");
    EXPECT_EQ(Mode(data / "evidence"), 0700u);
    EXPECT_EQ(Mode(first), 0600u);
    EXPECT_EQ(folder.PicturesOf("acme", "../Dir"), (std::vector<std::filesystem::path>{first, second, answer}));
    EXPECT_TRUE(folder.PicturesOf("acme", "Other").empty());

    const EvidenceFolder off(data / "off", {false, 1000});
    EXPECT_TRUE(off.Save("acme", "Dir", 100, EvidenceKind::Answer, "png", error).empty());
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(data / "off"));

    WriteFileBytes(data / "blocked", "a file where the folder would be");
    const EvidenceFolder blocked(data / "blocked");
    EXPECT_TRUE(blocked.Save("acme", "Dir", 100, EvidenceKind::Answer, "png", error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(EvidenceFolderTest, TheLimitRemovesTheOldestPicturesAndNothingElse) {
    TempDir data;
    const std::filesystem::path path = data / "evidence";
    const EvidenceFolder unlimited(path);
    std::string error;
    std::vector<std::filesystem::path> saved;
    for (int i = 0; i < 4; ++i) {
        saved.push_back(unlimited.Save("acme", "Dir" + std::to_string(i), 100 + i, EvidenceKind::Answer,
                                       std::string(100, 'p'), error));
        // Written in this order, a second apart.
        std::filesystem::last_write_time(saved.back(), std::filesystem::file_time_type::clock::now() -
                                                           std::chrono::seconds(100 - i));
    }
    // The user's own files, a link to a picture, and a folder named as a picture.
    WriteFileBytes(path / "notes.txt", std::string(1000, 'n'));
    WriteFileBytes(path / "old.png", std::string(1000, 'o'));
    std::filesystem::last_write_time(path / "old.png",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(100));
    std::filesystem::create_symlink(saved[0], path / "acme__Link__1234abcd__20200101-000000-answer.png");
    std::filesystem::create_directory(path / "acme__Dirx__1234abcd__20200101-000000-answer.png");

    // A new picture of 100 bytes with a limit of 250: the three oldest go.
    const EvidenceFolder limited(path, {true, 250});
    const std::filesystem::path newest = limited.Save("acme", "Dir9", 200, EvidenceKind::Submitted,
                                                      std::string(100, 'q'), error);
    ASSERT_FALSE(newest.empty()) << error;
    EXPECT_FALSE(std::filesystem::exists(saved[0]));
    EXPECT_FALSE(std::filesystem::exists(saved[1]));
    EXPECT_FALSE(std::filesystem::exists(saved[2]));
    EXPECT_TRUE(std::filesystem::exists(saved[3]));
    EXPECT_TRUE(std::filesystem::exists(newest));
    EXPECT_TRUE(std::filesystem::exists(path / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(path / "old.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(path / "acme__Link__1234abcd__20200101-000000-answer.png"));
    EXPECT_TRUE(std::filesystem::is_directory(path / "acme__Dirx__1234abcd__20200101-000000-answer.png"));

    // A picture larger than the limit on its own is kept; the others go.
    const EvidenceFolder tiny(path, {true, 10});
    const std::filesystem::path big = tiny.Save("acme", "Big", 300, EvidenceKind::Answer, std::string(50, 'b'), error);
    EXPECT_TRUE(std::filesystem::exists(big));
    EXPECT_FALSE(std::filesystem::exists(saved[3]));
    EXPECT_FALSE(std::filesystem::exists(newest));
    EXPECT_TRUE(std::filesystem::exists(path / "notes.txt"));
}

// One page's picture cannot push the others out: a picture over the limit of
// one picture is not kept and removes nothing; pictures being written (or
// left by a crash) count against the folder's limit and are never removed.
TEST(EvidenceFolderTest, APictureOverItsOwnLimitRemovesNothing) {
    TempDir data;
    const std::filesystem::path path = data / "evidence";
    std::string error;
    const EvidenceFolder folder(path, {true, 1000, 300});
    const std::filesystem::path other =
        folder.Save("bravo", "Dir", 100, EvidenceKind::Answer, std::string(200, 'o'), error);
    ASSERT_FALSE(other.empty()) << error;
    const std::filesystem::path mine =
        folder.Save("acme", "Dir", 101, EvidenceKind::Submitted, std::string(300, 's'), error);
    ASSERT_FALSE(mine.empty()) << error;

    // The answer page's picture alone is past the folder's limit, and past its own.
    const std::filesystem::path huge =
        folder.Save("acme", "Dir", 102, EvidenceKind::Answer, std::string(5000, 'h'), error);
    EXPECT_TRUE(huge.empty());
    EXPECT_NE(error.find("more than the limit of 300 bytes for one picture"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(mine));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path), {}), 2);

    // A picture half written by a crash takes room: the oldest picture goes
    // for the next one, the leftover stays until the next start removes it.
    WriteFileBytes(path / ".writing-Ab12Cd", std::string(450, 'w'));
    const std::filesystem::path next =
        folder.Save("acme", "Dir", 103, EvidenceKind::Answer, std::string(100, 'n'), error);
    ASSERT_FALSE(next.empty()) << error;
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(mine));
    EXPECT_TRUE(std::filesystem::exists(path / ".writing-Ab12Cd"));
}

TEST(LeftoverFilesTest, TheStartRemovesOnlyTheProgramsOwnOlderTemporaryFiles) {
    TempDir data;
    const std::filesystem::path evidence = data / "evidence";
    std::filesystem::create_directory(evidence);
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const auto after = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    struct Case {
        std::filesystem::path path;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {evidence / ".writing-Ab12Cd", true, true},
        {evidence / ".writing-Zz99zz", false, false}, // written since the start: another window's
        {evidence / ".writing-short", true, false},
        {evidence / "notes.txt", true, false},
        {evidence / "acme__Dir__1234abcd__20251215-015500-answer.png", true, false},
        {data / ".dirdata.xml.Q1w2E3", true, true},
        {data / ".dirdata.xml.Q1w2E3x", true, false},
        {data / ".sv.dat.Q1w2E3", true, false},
        {data / "dirdata.xml", true, false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(c.path, "x");
        std::filesystem::last_write_time(c.path, c.old ? before : after);
    }
    // A link and a folder named as leftovers are never removed.
    std::filesystem::create_symlink(data / "dirdata.xml", evidence / ".writing-L1nk00");
    std::filesystem::create_directory(evidence / ".writing-D1r000");

    const auto now = std::filesystem::file_time_type::clock::now();
    EXPECT_EQ(RemoveLeftoverFiles(evidence, &IsEvidenceLeftoverName, now), 1u);
    EXPECT_EQ(
        RemoveLeftoverFiles(
            data.Path(), [](std::string_view name) { return IsReplacementLeftoverName(name, "dirdata.xml"); }, now),
        1u);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(c.path), !c.removed) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(evidence / ".writing-L1nk00"));
    EXPECT_TRUE(std::filesystem::is_directory(evidence / ".writing-D1r000"));
    EXPECT_EQ(RemoveLeftoverFiles(data / "missing", &IsEvidenceLeftoverName, now), 0u);
}

} // namespace
} // namespace vantorel::test
