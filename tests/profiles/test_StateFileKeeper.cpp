// A state file that is there but cannot be read still holds the user's
// profiles: nothing may ever be written over it in that session.

#include "profiles/StateFileKeeper.h"

#include "StateFileTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <istream>
#include <stdexcept>
#include <streambuf>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Gives the bytes up to failAt, then fails the way a disk that cannot be read does.
class FailingBuffer : public std::streambuf {
public:
    // The get area covers only the first failAt bytes, or all of them when failAt is past the end,
    // so the stream reads normally up to there.
    FailingBuffer(std::string bytes, std::size_t failAt) : m_bytes(std::move(bytes)), m_failAt(failAt) {
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + std::min(m_failAt, m_bytes.size()));
    }

protected:
    // Runs once the get area is used up: when bytes remain past failAt it throws, and std::istream
    // catches that and sets badbit, so the reader sees a failed stream; otherwise it reports end
    // of file.
    int_type underflow() override {
        if (m_failAt < m_bytes.size()) {
            throw std::runtime_error("Input/output error");
        }
        return traits_type::eof();
    }

private:
    std::string m_bytes;
    std::size_t m_failAt;
};

// A list holding one profile that has only a name.
CProfileList OneProfile(const std::string& name) {
    CProfileList profiles;
    CProfile profile;
    profile.m_strName = name;
    profiles.AddProfile(profile);
    return profiles;
}

TEST(StateFileKeeper, AFileThatCouldNotBeReadIsNeverWrittenOver) {
    const std::string stored = std::string(test::kSiteExample);
    struct Case {
        const char* what;
        std::size_t failAt;
    };
    // The offsets put the failure before any byte, inside the first line, among the profile's
    // empty members and inside the sent names.
    const Case cases[] = {{"at the first byte", 0}, {"in line 1", 2}, {"in a profile", 12}, {"in the marks", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const fs::path path = folder / "sv.dat";
        test::WriteFileBytes(path, stored);
        int writes = 0;
        // The keeper gets the path, a reader that reads through FailingBuffer and a writer that
        // only counts its calls, so any write that gets past the keeper shows up in writes.
        StateFileKeeper keeper(
            path,
            [&](const fs::path& from, std::string& lastProfileName, CProfileList& profiles, std::string& errorText) {
                FailingBuffer buffer(test::ReadFileBytes(from), c.failAt);
                std::istream in(&buffer);
                if (ReadStateStream(in, lastProfileName, profiles)) {
                    return true;
                }
                // The reader's message names the path; the keeper's message is further expected to
                // say that nothing will be saved.
                errorText = "Could not read your profiles from " + from.string() + ": Input/output error";
                return false;
            },
            [&](const fs::path&, const std::string&, const CProfileList&, std::string&) {
                ++writes;
                return true;
            });

        std::string lastProfileName;
        CProfileList profiles;
        std::string errorText;
        EXPECT_FALSE(keeper.Read(lastProfileName, profiles, errorText));
        EXPECT_NE(errorText.find(path.string()), std::string::npos) << errorText;
        EXPECT_NE(errorText.find("will not be saved"), std::string::npos) << errorText;
        EXPECT_TRUE(keeper.WritesRefused());
        // The failed read leaves the list empty, so saving it would erase the stored profiles.
        EXPECT_EQ(profiles.Profiles().size(), 0u);

        // Closing, Exit, Manage Profiles and a new mark all write: each is refused.
        CProfileList marked = OneProfile("New");
        marked.MarkSent("New", "Some Directory");
        const struct {
            const char* write;
            std::string firstLine;
            CProfileList profiles;
        } refused[] = {
            {"closing the window", "", profiles},
            {"Exit", "", profiles},
            {"Manage Profiles adding a profile", "New", OneProfile("New")},
            {"a new mark", "New", marked},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.write);
            std::string writeError;
            // Each write after a failed read is refused with a message naming the path, whatever
            // it would write.
            EXPECT_FALSE(keeper.Write(r.firstLine, r.profiles, writeError));
            EXPECT_NE(writeError.find(path.string()), std::string::npos) << writeError;
            EXPECT_TRUE(keeper.WritesRefused());
        }
        // No call reached the writer, and the file still holds the bytes it started with.
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(test::ReadFileBytes(path), stored);
    }
}

TEST(StateFileKeeper, AFolderInThePlaceOfTheFileIsLeftAlone) {
    TempDir folder;
    const fs::path path = folder / "sv.dat";
    fs::create_directory(path);
    test::WriteFileBytes(path / "inside", "kept");
    // Uses the keeper's default reader and writer on the real file system.
    StateFileKeeper keeper(path);
    std::string lastProfileName;
    CProfileList profiles;
    std::string errorText;
    EXPECT_FALSE(keeper.Read(lastProfileName, profiles, errorText));
    EXPECT_NE(errorText.find("Could not read your profiles from " + path.string()), std::string::npos) << errorText;
    EXPECT_FALSE(keeper.Write("", OneProfile("New"), errorText));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(test::ReadFileBytes(path / "inside"), "kept");
    // The temporary folder holds only the sv.dat folder, so no temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(StateFileKeeper, AFirstRunAndAReadableFileAreWrittenAsUsual) {
    TempDir folder;
    const fs::path path = folder / "sv.dat";
    StateFileKeeper firstRun(path);
    std::string lastProfileName;
    CProfileList profiles;
    std::string errorText;
    // A missing file reads as false with no error text and does not refuse writes: it counts as a
    // first run.
    EXPECT_FALSE(firstRun.Read(lastProfileName, profiles, errorText));
    EXPECT_EQ(errorText, "");
    EXPECT_FALSE(firstRun.WritesRefused());
    ASSERT_TRUE(firstRun.Write("New", OneProfile("New"), errorText)) << errorText;

    StateFileKeeper nextRun(path);
    ASSERT_TRUE(nextRun.Read(lastProfileName, profiles, errorText)) << errorText;
    EXPECT_EQ(lastProfileName, "New");
    ASSERT_TRUE(nextRun.Write("", profiles, errorText)) << errorText;
    // An empty name line, count 1, the profile New with nine empty members, and a sent count of 0.
    EXPECT_EQ(test::ReadFileBytes(path), "\n1\nNew\n\n\n\n\n\n\n\n\n\n0\n");
}

} // namespace
} // namespace vantorel
