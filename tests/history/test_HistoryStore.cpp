/*
 * Tests HistoryStore against SQLite files in temporary folders: byte-exact storage of attempts and
 * listing findings, filtering by profile, migration from every earlier user_version, refusal of
 * newer ones, locking between connections, file permissions, and what happens with damaged or
 * unwritable files. RawConnection plays a second program that opens the same file directly, to
 * build old schemas, hold locks and read user_version. LockWaitSignal swaps SQLite's default VFS
 * so a test can learn when a connection starts waiting for a lock. OpenStore and ReadAll turn the
 * store's bool-plus-error results into nonfatal expectations.
 */
#include "history/HistoryStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "support/TempDir.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A connection of its own, as another program (a second instance) has one.
class RawConnection {
public:
    // Opens with SQLite's default VFS and flags, so a missing file is created; tests use it both
    // to build files before the store sees them and to inspect them afterwards.
    explicit RawConnection(const fs::path& file) { sqlite3_open(file.c_str(), &m_db); }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    // sqlite3_exec runs every semicolon-separated statement in the string, so whole schemas and
    // transaction commands pass through one call.
    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Reads the number the store compares with HistoryStore::kSchemaVersion.
    int UserVersion() {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return version;
    }

private:
    sqlite3* m_db = nullptr;
};

// The answer address is built with an explicit length of 26: the 24 characters before the embedded
// NUL, the NUL, and the final x, all of which must survive storage; a plain C-string constructor
// would stop at the NUL.
AttemptRecord Hostile() {
    // Bytes that would change a query if they were ever pasted into one, and
    // bytes that are not UTF-8: kept exactly.
    return AttemptRecord{1700000000,
                         "Acme'); DROP TABLE attempts;--",
                         "Caf\xE9 \"Links\", Inc.\nline 2",
                         "https://d.example/add?a=1&b='2'",
                         AttemptOutcome::NotConfirmed,
                         std::string("https://d.example/thanks\0x", 26),
                         "title: Caf\xE9\nbody: text"};
}

// Records a nonfatal failure with the store's error text and returns the flag so callers can stop
// with ASSERT_TRUE. When movedAside is given, it receives the path a damaged file was renamed to,
// empty when nothing was moved.
bool OpenStore(HistoryStore& store, const fs::path& file, std::string* movedAside = nullptr) {
    std::string error;
    fs::path aside;
    const bool opened = store.Open(file, error, aside);
    if (movedAside != nullptr) {
        *movedAside = aside.string();
    }
    EXPECT_TRUE(opened) << error;
    return opened;
}

// A null profile reads the attempts of all profiles; a failed read is recorded with the store's
// error text.
std::vector<AttemptRecord> ReadAll(const HistoryStore& store, const std::string* profile = nullptr) {
    std::vector<AttemptRecord> records;
    std::string error;
    EXPECT_TRUE(store.ReadAll(records, error, profile)) << error;
    return records;
}

TEST(HistoryStore, KeepsEveryByteAndFiltersByProfile) {
    TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(OpenStore(store, dir / "history.sqlite"));
    const AttemptRecord first = Hostile();
    const AttemptRecord second{1700000100, "Bravo", "Dir", "https://x/", AttemptOutcome::Sent, "https://x/ok", ""};
    std::string error;
    ASSERT_TRUE(store.Add(first, error)) << error;
    ASSERT_TRUE(store.Add(second, error)) << error;
    // Records come back unchanged and in the order they were added, which is also time order here.
    EXPECT_EQ(ReadAll(store), (std::vector<AttemptRecord>{first, second}));
    const std::string bravo = "Bravo";
    EXPECT_EQ(ReadAll(store, &bravo), (std::vector<AttemptRecord>{second}));

    // Reopened: WAL mode and the current schema version.
    store.Close();
    // The store is closed first, so the raw connection reads the version it committed; a second
    // store then reopens the file and still finds both records.
    RawConnection raw(dir / "history.sqlite");
    EXPECT_EQ(raw.UserVersion(), HistoryStore::kSchemaVersion);
    HistoryStore again;
    ASSERT_TRUE(OpenStore(again, dir / "history.sqlite"));
    EXPECT_EQ(ReadAll(again).size(), 2u);
}

// For each earlier version, builds a file from raw SQL, reads it unmigrated, then opens it for
// writing and checks that the old record survives, that what later versions added works, and that
// user_version ends at kSchemaVersion.
TEST(HistoryStore, MigratesFromEveryEarlierVersion) {
    // What each version added to the one before it: a file of version N holds
    // the first N of these, then one record.
    const std::string added[] = {
        "CREATE TABLE attempts (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
        " profile BLOB NOT NULL, directory BLOB NOT NULL, address BLOB NOT NULL,"
        " outcome TEXT NOT NULL, answer_address BLOB NOT NULL);",
        "CREATE INDEX attempts_by_profile ON attempts (profile, time);",
        "CREATE TABLE listing_checks (profile BLOB NOT NULL, directory BLOB NOT NULL, time INTEGER NOT NULL,"
        " PRIMARY KEY (profile, directory));",
        "CREATE TABLE listing_results (id INTEGER PRIMARY KEY, time INTEGER NOT NULL, profile BLOB NOT NULL,"
        " directory BLOB NOT NULL, finding TEXT NOT NULL, address BLOB NOT NULL);"
        "INSERT INTO listing_results VALUES (1, 45, X'41636D65', X'446972', 'follow', X'');",
    };
    // Adding a schema version without adding its step to the table above fails to compile, so
    // versions 1 to kSchemaVersion - 1 are always all covered.
    static_assert(sizeof(added) / sizeof(added[0]) == HistoryStore::kSchemaVersion - 1, "every earlier version");
    for (int version = 1; version < HistoryStore::kSchemaVersion; ++version) {
        std::string schema;
        for (int step = 0; step < version; ++step) {
            schema += added[step];
        }
        // The record fills the seven columns of version 1's attempts table, and user_version is
        // set last, so each file carries the version whose tables it holds.
        schema += "INSERT INTO attempts VALUES (1, 42, X'41636D65', X'446972', X'', 'sent', X'');"
                  "PRAGMA user_version = " +
                  std::to_string(version) + ";";
        // Only version 4 and later keep the listing check's findings.
        const std::vector<ListingCheckRecord> earlier =
            version >= 4 ? std::vector<ListingCheckRecord>{{45, "Acme", "Dir", ListingFinding::Follow, ""}}
                         : std::vector<ListingCheckRecord>{};
        TempDir dir;
        const fs::path file = dir / "history.sqlite";
        {
            RawConnection raw(file);
            ASSERT_TRUE(raw.Exec(schema.c_str())) << schema;
        }
        {
            // Read as it is, unmigrated: the texts of older versions are empty.
            HistoryStore reader;
            std::string error;
            // OpenForReading leaves the file at its version (see the next test), yet must read any
            // earlier one; only the version-4 step inserted a finding.
            ASSERT_TRUE(reader.OpenForReading(file, error)) << error;
            EXPECT_EQ(ReadAll(reader),
                      (std::vector<AttemptRecord>{{42, "Acme", "Dir", "", AttemptOutcome::Sent, "", ""}}));
            std::vector<ListingCheckRecord> findings;
            EXPECT_TRUE(reader.ReadListingCheckRecords(findings, error)) << error;
            EXPECT_EQ(findings, earlier) << schema;
        }
        HistoryStore store;
        ASSERT_TRUE(OpenStore(store, file));
        EXPECT_EQ(ReadAll(store), (std::vector<AttemptRecord>{{42, "Acme", "Dir", "", AttemptOutcome::Sent, "", ""}}));
        // What the later versions added works on the migrated file.
        std::string error;
        // SetListingChecked needs listing_checks, which before migration only files of version 3
        // and later had.
        EXPECT_TRUE(store.SetListingChecked("Acme", "Dir", 50, error)) << error;
        EXPECT_TRUE(store.Add({60, "Acme", "Dir", "http://list/", AttemptOutcome::Live, "", ""}, error)) << error;
        EXPECT_TRUE(store.Add({70, "Acme", "Dir", "", AttemptOutcome::Sent, "", "title: Short"}, error)) << error;
        EXPECT_EQ(ReadAll(store).back().texts, "title: Short");
        std::map<std::string, std::int64_t> checked;
        EXPECT_TRUE(store.ReadListingChecks("Acme", checked, error)) << error;
        EXPECT_EQ(checked, (std::map<std::string, std::int64_t>{{"Dir", 50}}));
        // Index 1 is the record at time 60, between those at 42 and 70; its Live outcome must be
        // stored and read back.
        EXPECT_EQ(ReadAll(store)[1].outcome, AttemptOutcome::Live);
        const ListingCheckRecord found{55, "Acme", "Dir", ListingFinding::Nofollow, "http://list/"};
        EXPECT_TRUE(store.AddListingCheck(found, error)) << error;
        std::vector<ListingCheckRecord> findings;
        EXPECT_TRUE(store.ReadListingCheckRecords(findings, error)) << error;
        // The finding at time 45 from the old file stays ahead of the new one at 55.
        std::vector<ListingCheckRecord> expected = earlier;
        expected.push_back(found);
        EXPECT_EQ(findings, expected);
        store.Close();
        RawConnection raw(file);
        EXPECT_EQ(raw.UserVersion(), HistoryStore::kSchemaVersion) << schema;
    }
}

// A version-1 file has no listing tables: reading must report no findings rather than fail, and
// must leave user_version at 1.
TEST(HistoryStore, ReadingAnOlderHistoryFindsNoListingFindingsAndChangesNothing) {
    TempDir dir;
    const fs::path file = dir / "history.sqlite";
    {
        RawConnection raw(file);
        ASSERT_TRUE(raw.Exec("CREATE TABLE attempts (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
                             " profile BLOB NOT NULL, directory BLOB NOT NULL, address BLOB NOT NULL,"
                             " outcome TEXT NOT NULL, answer_address BLOB NOT NULL);"
                             "INSERT INTO attempts VALUES (1, 42, X'41636D65', X'446972', X'', 'live', X'');"
                             "PRAGMA user_version = 1;"));
    }
    HistoryStore store;
    std::string error;
    ASSERT_TRUE(store.OpenForReading(file, error)) << error;
    // Starts non-empty, so the check below also shows the vector is replaced, not appended to.
    std::vector<ListingCheckRecord> findings{{1, "x", "y", ListingFinding::Follow, ""}};
    EXPECT_TRUE(store.ReadListingCheckRecords(findings, error)) << error;
    EXPECT_TRUE(findings.empty());
    EXPECT_EQ(ReadAll(store).size(), 1u);
    store.Close();
    RawConnection raw(file);
    EXPECT_EQ(raw.UserVersion(), 1);
}

TEST(HistoryStore, KeepsListingFindingsByteForByteAndByProfile) {
    TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(OpenStore(store, dir / "history.sqlite"));
    const AttemptRecord hostile = Hostile();
    const std::vector<ListingCheckRecord> findings = {
        {30, hostile.profile, hostile.directory, ListingFinding::NotFound, hostile.answerAddress},
        {10, "Bravo", "Dir", ListingFinding::Follow, "http://b/"},
        {20, "Bravo", "Dir", ListingFinding::Noindex, "http://b/"},
    };
    std::string error;
    for (const ListingCheckRecord& finding : findings) {
        ASSERT_TRUE(store.AddListingCheck(finding, error)) << error;
    }
    std::vector<ListingCheckRecord> read;
    ASSERT_TRUE(store.ReadListingCheckRecords(read, error)) << error;
    // Findings come back ordered by time, 10, 20, 30, not in the order they were added.
    EXPECT_EQ(read, (std::vector<ListingCheckRecord>{findings[1], findings[2], findings[0]}));
    const std::string bravo = "Bravo";
    ASSERT_TRUE(store.ReadListingCheckRecords(read, error, &bravo)) << error;
    EXPECT_EQ(read, (std::vector<ListingCheckRecord>{findings[1], findings[2]}));
    // Names and parsing agree for all four findings, while an attempt outcome's name such as live
    // is rejected.
    for (ListingFinding finding :
         {ListingFinding::NotFound, ListingFinding::Follow, ListingFinding::Nofollow, ListingFinding::Noindex}) {
        EXPECT_EQ(ListingFindingFromName(ListingFindingName(finding)), finding);
    }
    EXPECT_FALSE(ListingFindingFromName("live"));
}

// Version 99 is beyond kSchemaVersion: Open must fail naming a newer version, must not rename the
// file aside as damaged, and must leave its user_version alone.
TEST(HistoryStore, RefusesANewerSchemaAndLeavesItAlone) {
    TempDir dir;
    const fs::path file = dir / "history.sqlite";
    {
        RawConnection raw(file);
        ASSERT_TRUE(raw.Exec("CREATE TABLE future (x); PRAGMA user_version = 99;"));
    }
    HistoryStore store;
    std::string error;
    fs::path aside;
    EXPECT_FALSE(store.Open(file, error, aside));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;
    EXPECT_TRUE(aside.empty());
    RawConnection raw(file);
    EXPECT_EQ(raw.UserVersion(), 99);
}

// Two stores on one file, as two running instances: each sees the record the other added.
TEST(HistoryStore, TwoInstancesShareTheHistory) {
    TempDir dir;
    HistoryStore one;
    HistoryStore two;
    ASSERT_TRUE(OpenStore(one, dir / "history.sqlite"));
    ASSERT_TRUE(OpenStore(two, dir / "history.sqlite"));
    std::string error;
    ASSERT_TRUE(one.Add({1, "A", "D1", "", AttemptOutcome::Sent, "", ""}, error)) << error;
    ASSERT_TRUE(two.Add({2, "B", "D2", "", AttemptOutcome::Abandoned, "", ""}, error)) << error;
    EXPECT_EQ(ReadAll(one).size(), 2u);
    EXPECT_EQ(ReadAll(two).size(), 2u);
}

// Another program's short write (the command line's listing check) makes a
// record wait, not fail; a lock held beyond the wait fails with a reason, and
// the next record goes in once it is let go.
TEST(HistoryStore, AWriteWaitsOutAShortTransactionAndFailsWithAReasonAfterALongOne) {
    TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(OpenStore(store, dir / "history.sqlite"));
    RawConnection other(dir / "history.sqlite");
    // BEGIN IMMEDIATE takes the write lock at once; the INSERT gives the transaction something to
    // commit.
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(other.Exec("INSERT INTO listing_checks VALUES (X'41', X'44', 1)"));
    // The other program's transaction takes a second, far longer than any of
    // this program's own, and well within the wait.
    std::thread releaser([&other] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        other.Exec("COMMIT");
    });
    std::string error;
    // Runs while the lock is held and must wait for the releaser's COMMIT, about a second later,
    // instead of failing at once.
    const bool added = store.Add({1, "A", "D", "", AttemptOutcome::Sent, ""}, error);
    releaser.join();
    EXPECT_TRUE(added) << error;

    // This lock stays held through the whole Add, so Add must give up after its wait and say why.
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    EXPECT_FALSE(store.Add({2, "A", "D", "", AttemptOutcome::Sent, ""}, error));
    EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
    ASSERT_TRUE(other.Exec("COMMIT"));
    error.clear();
    // Once the lock is let go the next record goes in; two attempts in all, since the one at time
    // 2 failed.
    EXPECT_TRUE(store.Add({3, "A", "D", "", AttemptOutcome::Sent, ""}, error)) << error;
    EXPECT_EQ(ReadAll(store).size(), 2u);
}

// SQLite's own files, with one change: a connection that sleeps while it waits
// for another's lock says so first. Made the default while it lives, so the
// connections opened meanwhile use it.
class LockWaitSignal {
public:
    // Copies the current default VFS, renames the copy and registers it as the new default;
    // connections opened afterwards use it, and only xSleep differs.
    LockWaitSignal() {
        s_self = this;
        m_inner = sqlite3_vfs_find(nullptr);
        m_vfs = *m_inner;
        m_vfs.zName = "vantorel-test-lock-wait";
        // A captureless lambda, because xSleep is a plain function pointer; it reaches the object
        // through s_self, so only one LockWaitSignal may live at a time. It counts and notifies
        // before sleeping, while the other lock is still held.
        m_vfs.xSleep = [](sqlite3_vfs*, int microseconds) {
            {
                std::lock_guard<std::mutex> lock(s_self->m_mutex);
                ++s_self->m_sleeps;
            }
            s_self->m_changed.notify_all();
            return s_self->m_inner->xSleep(s_self->m_inner, microseconds);
        };
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Connections opened through the copy must be closed before this runs, since the copy stops
    // being registered.
    ~LockWaitSignal() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_inner, 1);
        s_self = nullptr;
    }
    // Waits until some connection waits for a lock.
    bool WaitForAWait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // False if no connection slept within 30 seconds; the predicate also catches a sleep that
        // happened before the call.
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_sleeps > 0; });
    }

private:
    static inline LockWaitSignal* s_self = nullptr;
    sqlite3_vfs* m_inner = nullptr;
    sqlite3_vfs m_vfs{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_sleeps = 0;
};

// Two programs that find the same old file bring it up to date at once: the
// one that comes second finds the work done and succeeds too.
TEST(HistoryStore, TwoProgramsUpgradingTheSameFileAtOnceBothSucceed) {
    TempDir dir;
    const fs::path file = dir / "history.sqlite";
    // Opened before LockWaitSignal exists, so this connection keeps SQLite's original VFS.
    RawConnection first(file);
    ASSERT_TRUE(first.Exec("PRAGMA journal_mode = WAL"));
    ASSERT_TRUE(first.Exec("CREATE TABLE attempts (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
                           " profile BLOB NOT NULL, directory BLOB NOT NULL, address BLOB NOT NULL,"
                           " outcome TEXT NOT NULL, answer_address BLOB NOT NULL);"
                           "CREATE INDEX attempts_by_profile ON attempts (profile, time);"
                           "PRAGMA user_version = 2;"));
    // The first program is upgrading: it holds the write lock.
    ASSERT_TRUE(first.Exec("BEGIN IMMEDIATE"));
    // Declared before second, so second's connection, which opens through the signaling VFS, is
    // closed before the VFS is unregistered.
    LockWaitSignal waits;
    std::string error;
    bool opened = false;
    HistoryStore second;
    // Open blocks on the lock, so it runs on its own thread; opened and error are read only after
    // join.
    std::thread opener([&] {
        fs::path aside;
        opened = second.Open(file, error, aside);
    });
    // The second program has read the old version and waits for the lock;
    // then the first one finishes the same upgrade.
    const bool waited = waits.WaitForAWait();
    EXPECT_TRUE(waited) << "the second program never waited for the lock";
    // The first program completes the step to version 3 and commits; the second's Open, which saw
    // version 2, must still succeed.
    EXPECT_TRUE(first.Exec("CREATE TABLE listing_checks (profile BLOB NOT NULL, directory BLOB NOT NULL,"
                           " time INTEGER NOT NULL, PRIMARY KEY (profile, directory));"
                           "PRAGMA user_version = 3; COMMIT"));
    opener.join();
    EXPECT_TRUE(opened) << error;
    EXPECT_TRUE(second.SetListingChecked("A", "D", 5, error)) << error;
    // The second program carried the file from 3 to kSchemaVersion.
    EXPECT_EQ(first.UserVersion(), HistoryStore::kSchemaVersion);
}

// The history holds what was submitted: the file and its journal files are
// private, also when an older version left them readable by others.
TEST(HistoryStore, TheFileAndItsJournalFilesArePrivate) {
    TempDir dir;
    const fs::path file = dir / "history.sqlite";
    // Keeps setuid, setgid and sticky bits too, so a stray bit also fails the comparison with
    // 0600.
    const auto modeOf = [](const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    };
    // With umask 0 nothing trims the creation modes, so 0600 must come from the store itself; the
    // old mask is restored at the end.
    const mode_t before = ::umask(0);
    for (int round = 0; round < 2; ++round) {
        HistoryStore store;
        ASSERT_TRUE(OpenStore(store, file));
        std::string error;
        // A write while the store is open, so the -wal and -shm files exist to be checked.
        ASSERT_TRUE(store.Add({1, "A", "D", "", AttemptOutcome::Sent, "https://d/ok?email=a@b"}, error)) << error;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            EXPECT_EQ(modeOf(file.string() + suffix), 0600u) << suffix << " round " << round;
        }
        // As an older version left them for the second round.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            ::chmod((file.string() + suffix).c_str(), 0644);
        }
    }
    ::umask(before);
}

// 8192 copies of one byte are not a SQLite database: Open must succeed, rename the file in the
// same folder under a history.sqlite.damaged- name with its bytes intact, and start an empty
// history that takes records.
TEST(HistoryStore, ADamagedFileIsRenamedAsideAndANewOneStarted) {
    TempDir dir;
    const fs::path file = dir / "history.sqlite";
    const std::string garbage(8192, '\x5A');
    test::WriteFileBytes(file, garbage);
    HistoryStore store;
    std::string aside;
    ASSERT_TRUE(OpenStore(store, file, &aside));
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(fs::path(aside).parent_path(), dir.Path());
    EXPECT_NE(aside.find("history.sqlite.damaged-"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(aside), garbage);
    std::string error;
    EXPECT_TRUE(store.Add({1, "A", "D", "", AttemptOutcome::Sent, "", ""}, error)) << error;
    EXPECT_EQ(ReadAll(store).size(), 1u);
}

// For each folder that cannot hold the file, Open returns false with the path in the error and
// moves nothing aside, and Add on the unopened store fails instead of throwing.
TEST(HistoryStore, NoFolderToWriteInIsReportedNotThrown) {
    TempDir dir;
    test::WriteFileBytes(dir / "plain-file", "x");
    struct Case {
        const char* name;
        fs::path file;
        bool needsNonRoot;
    };
    const fs::path readOnly = dir / "read-only";
    fs::create_directory(readOnly);
    // Read and search only: the folder can be entered, but no file can be created in it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const Case cases[] = {
        {"folder is a file", dir / "plain-file" / "history.sqlite", false},
        {"folder is missing", dir / "missing" / "history.sqlite", false},
        {"folder is read-only", readOnly / "history.sqlite", true},
    };
    for (const Case& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0) {
            continue; // root may write into read-only folders
        }
        HistoryStore store;
        std::string error;
        fs::path aside;
        EXPECT_FALSE(store.Open(c.file, error, aside)) << c.name;
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(aside.empty()) << c.name;
        EXPECT_FALSE(store.Add({1, "A", "D", "", AttemptOutcome::Sent, "", ""}, error)) << c.name;
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

// The report's text for a sent mark without a date has no stored outcome, so it must not parse as
// one.
TEST(HistoryStore, OutcomeNamesRoundTrip) {
    for (AttemptOutcome outcome : {AttemptOutcome::Sent, AttemptOutcome::NotConfirmed, AttemptOutcome::Abandoned,
                                   AttemptOutcome::MarkedByHand, AttemptOutcome::UnmarkedByHand}) {
        EXPECT_EQ(AttemptOutcomeFromName(AttemptOutcomeName(outcome)), outcome);
    }
    EXPECT_FALSE(AttemptOutcomeFromName("sent, date unknown"));
}

} // namespace
} // namespace vantorel
