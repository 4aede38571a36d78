#include "history/HistoryStore.h"

#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace vantorel {

namespace {

// How long a write waits for another program (the command line's listing
// check, a second window on another data folder's copy) that holds the
// database, before it gives up and the fault is reported. Their writes are
// short; seconds of patience lose no record to a busy moment.
constexpr int kBusyTimeoutMs = 5000;

struct StatementFree {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFree>;

Statement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return Statement(statement);
}

// Runs a statement of the program's own, which takes no values and whose
// result rows, if any, are not needed.
bool Run(sqlite3* db, const char* sql) {
    const Statement statement = Prepare(db, sql);
    if (!statement) {
        return false;
    }
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(statement.get());
    }
    return rc == SQLITE_DONE;
}

bool BindBytes(sqlite3_stmt* statement, int index, const std::string& bytes) {
    // A blob keeps the bytes exactly as they are, whatever their encoding.
    return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data == nullptr ? std::string()
                           : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Runs one of two queries of the program's own, all (every row) or one
// (the rows of the profile bound to ?1), handing each row to take. False when
// the query failed; the rows handed over before then stay handed.
template <typename Take>
bool SelectRows(sqlite3* db, const char* all, const char* one, const std::string* profile, Take take) {
    const Statement select = Prepare(db, profile != nullptr ? one : all);
    if (!select || (profile != nullptr && !BindBytes(select.get(), 1, *profile))) {
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        take(select.get());
    }
    return rc == SQLITE_DONE;
}

bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The versions of the schema, each reached from the one before it.
const char* const kMigrations[] = {
    // 1: the attempts.
    "CREATE TABLE attempts ("
    " id INTEGER PRIMARY KEY,"
    " time INTEGER NOT NULL,"
    " profile BLOB NOT NULL,"
    " directory BLOB NOT NULL,"
    " address BLOB NOT NULL,"
    " outcome TEXT NOT NULL,"
    " answer_address BLOB NOT NULL)",
    // 2: a profile's attempts are looked up together (the export of one profile).
    "CREATE INDEX attempts_by_profile ON attempts (profile, time)",
    // 3: when the listing check last looked at each profile's directory.
    "CREATE TABLE listing_checks ("
    " profile BLOB NOT NULL,"
    " directory BLOB NOT NULL,"
    " time INTEGER NOT NULL,"
    " PRIMARY KEY (profile, directory))",
    // 4: what each listing check found, found or not; a history from before
    // holds only the live records and the times above.
    "CREATE TABLE listing_results ("
    " id INTEGER PRIMARY KEY,"
    " time INTEGER NOT NULL,"
    " profile BLOB NOT NULL,"
    " directory BLOB NOT NULL,"
    " finding TEXT NOT NULL,"
    " address BLOB NOT NULL)",
    // 5: which texts the fill chose among a profile's variants.
    "ALTER TABLE attempts ADD COLUMN texts BLOB NOT NULL DEFAULT ''",
};
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == HistoryStore::kSchemaVersion,
              "one migration for each schema version");

const char* const kSetVersion[] = {"PRAGMA user_version = 1", "PRAGMA user_version = 2", "PRAGMA user_version = 3",
                                   "PRAGMA user_version = 4", "PRAGMA user_version = 5"};
static_assert(sizeof(kSetVersion) / sizeof(kSetVersion[0]) == HistoryStore::kSchemaVersion,
              "one version statement for each schema version");

// A name beside the damaged file that nothing holds yet.
std::filesystem::path AsideName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    const std::string base = file.string() + ".damaged-" + stamp;
    std::filesystem::path candidate = base;
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(candidate, ignored) && n < 1000; ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

// The history holds the answer pages' addresses, which carry what was
// submitted: the file and its journal files are their owner's alone. SQLite
// gives the journal files the mode of the database file, so the database is
// made private before anything is written; files an older version left
// readable by others are made private too. Best effort: a file of another
// owner stays as it is.
void MakePrivate(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = file.string() + suffix;
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 07777) != 0600) {
            ::chmod(path.c_str(), 0600);
        }
    }
}

} // namespace

const char* AttemptOutcomeName(AttemptOutcome outcome) {
    switch (outcome) {
    case AttemptOutcome::Sent:
        return "sent";
    case AttemptOutcome::NotConfirmed:
        return "not confirmed";
    case AttemptOutcome::Abandoned:
        return "abandoned";
    case AttemptOutcome::MarkedByHand:
        return "marked by hand";
    case AttemptOutcome::UnmarkedByHand:
        return "unmarked by hand";
    case AttemptOutcome::Live:
        return "live";
    }
    return "";
}

std::optional<AttemptOutcome> AttemptOutcomeFromName(const std::string& name) {
    for (AttemptOutcome outcome : {AttemptOutcome::Sent, AttemptOutcome::NotConfirmed, AttemptOutcome::Abandoned,
                                   AttemptOutcome::MarkedByHand, AttemptOutcome::UnmarkedByHand, AttemptOutcome::Live}) {
        if (name == AttemptOutcomeName(outcome)) {
            return outcome;
        }
    }
    return std::nullopt;
}

std::string DamagedHistoryNotice(const std::filesystem::path& movedAside) {
    return "The submission history was damaged. It was kept as " + movedAside.string() +
           " and a new history was started.";
}

const char* ListingFindingName(ListingFinding finding) {
    switch (finding) {
    case ListingFinding::NotFound:
        return "not found";
    case ListingFinding::Follow:
        return "follow";
    case ListingFinding::Nofollow:
        return "nofollow";
    case ListingFinding::Noindex:
        return "noindex";
    }
    return "";
}

std::optional<ListingFinding> ListingFindingFromName(const std::string& name) {
    for (ListingFinding finding :
         {ListingFinding::NotFound, ListingFinding::Follow, ListingFinding::Nofollow, ListingFinding::Noindex}) {
        if (name == ListingFindingName(finding)) {
            return finding;
        }
    }
    return std::nullopt;
}

HistoryStore::~HistoryStore() {
    Close();
}

void HistoryStore::Close() {
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_version = 0;
}

std::string HistoryStore::Describe(const char* what) const {
    std::string text = "The submission history " + m_file.string() + " could not be " + what;
    if (m_db != nullptr) {
        text += ": ";
        text += sqlite3_errmsg(m_db);
    }
    return text + ".";
}

bool HistoryStore::Open(const std::filesystem::path& file, std::string& error, std::filesystem::path& movedAside) {
    Close();
    m_file = file;
    movedAside.clear();
    for (int round = 0; round < 2; ++round) {
        int rc = sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            MakePrivate(file);
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
            // WAL: readers (the export, a second window) never wait for the writer.
            // NORMAL: a commit survives the program's end without waiting for the disk.
            if (Run(m_db, "PRAGMA journal_mode = WAL") && Run(m_db, "PRAGMA synchronous = NORMAL") && Migrate(error)) {
                return true;
            }
            rc = sqlite3_extended_errcode(m_db);
        }
        const bool damaged = IsDamage(rc) && round == 0;
        if (error.empty()) {
            error = Describe("opened");
        }
        Close();
        if (!damaged) {
            return false;
        }
        // A damaged history is kept for whoever wants to look at it; a new one starts.
        const std::filesystem::path aside = AsideName(file);
        std::error_code renameError;
        std::filesystem::rename(file, aside, renameError);
        if (renameError) {
            error = "The submission history " + file.string() +
                    " is damaged and could not be renamed aside: " + renameError.message() + ".";
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ignored;
            std::filesystem::rename(file.string() + suffix, aside.string() + suffix, ignored);
        }
        movedAside = aside;
        error.clear();
    }
    return false;
}

bool HistoryStore::OpenForReading(const std::filesystem::path& file, std::string& error) {
    Close();
    m_file = file;
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = Describe("read");
        Close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    const Statement version = Prepare(m_db, "PRAGMA user_version");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW) {
        error = Describe("read");
        Close();
        return false;
    }
    const int found = sqlite3_column_int(version.get(), 0);
    if (found < 1 || found > kSchemaVersion) {
        error = "The submission history " + file.string() + " has a schema this version does not know (" +
                std::to_string(found) + ").";
        Close();
        return false;
    }
    m_version = found;
    return true;
}

namespace {

// PRAGMA user_version; nothing when it cannot be read.
std::optional<int> UserVersion(sqlite3* db) {
    const Statement version = Prepare(db, "PRAGMA user_version");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return sqlite3_column_int(version.get(), 0);
}

} // namespace

bool HistoryStore::Migrate(std::string& error) {
    const auto known = [this](int version, std::string& failure) {
        if (version < 0 || version > kSchemaVersion) {
            failure = "The submission history " + m_file.string() + " was written by a newer version of the program.";
            return false;
        }
        return true;
    };
    // A file already up to date, or too new, needs no write lock: the version only grows.
    const std::optional<int> found = UserVersion(m_db);
    if (!found) {
        error = Describe("read");
        return false;
    }
    if (*found == kSchemaVersion) {
        m_version = kSchemaVersion;
        return true;
    }
    if (!known(*found, error)) {
        return false;
    }
    // Another program may be bringing the same file up to date: the version
    // that decides the steps is the one read under the write lock.
    const bool migrated = InTransaction(
        [this, &known](std::string& failure) {
            const std::optional<int> locked = UserVersion(m_db);
            if (!locked) {
                failure = Describe("read");
                return false;
            }
            if (!known(*locked, failure)) {
                return false;
            }
            for (int step = *locked; step < kSchemaVersion; ++step) {
                if (!Run(m_db, kMigrations[step]) || !Run(m_db, kSetVersion[step])) {
                    failure = Describe("updated");
                    return false;
                }
            }
            return true;
        },
        error);
    if (migrated) {
        m_version = kSchemaVersion;
    }
    return migrated;
}

bool HistoryStore::InTransaction(const std::function<bool(std::string& error)>& work, std::string& error) {
    if (m_db == nullptr) {
        error = "The submission history is not open.";
        return false;
    }
    if (!Run(m_db, "BEGIN IMMEDIATE")) {
        error = Describe("written");
        return false;
    }
    if (!work(error)) {
        Run(m_db, "ROLLBACK");
        return false;
    }
    if (!Run(m_db, "COMMIT")) {
        error = Describe("written");
        Run(m_db, "ROLLBACK");
        return false;
    }
    m_version = kSchemaVersion;
    return true;
}

bool HistoryStore::Add(const AttemptRecord& record, std::string& error) {
    if (m_db == nullptr) {
        error = "The submission history is not open.";
        return false;
    }
    // Inside InTransaction the record is part of that transaction.
    if (sqlite3_get_autocommit(m_db) != 0) {
        return InTransaction([&](std::string& failure) { return Add(record, failure); }, error);
    }
    const Statement insert =
        Prepare(m_db, "INSERT INTO attempts (time, profile, directory, address, outcome, answer_address, texts)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    const bool ok =
        insert && sqlite3_bind_int64(insert.get(), 1, record.time) == SQLITE_OK &&
        BindBytes(insert.get(), 2, record.profile) && BindBytes(insert.get(), 3, record.directory) &&
        BindBytes(insert.get(), 4, record.address) &&
        sqlite3_bind_text(insert.get(), 5, AttemptOutcomeName(record.outcome), -1, SQLITE_STATIC) == SQLITE_OK &&
        BindBytes(insert.get(), 6, record.answerAddress) && BindBytes(insert.get(), 7, record.texts) &&
        sqlite3_step(insert.get()) == SQLITE_DONE;
    if (!ok) {
        error = Describe("written");
    }
    return ok;
}

bool HistoryStore::ReadAll(std::vector<AttemptRecord>& records, std::string& error, const std::string* profile) const {
    records.clear();
    if (m_db == nullptr) {
        error = "The submission history is not open.";
        return false;
    }
    // A history opened for reading keeps its schema: before version 5 it has no texts.
    const bool texts = m_version >= 5;
    const char* const all = texts ? "SELECT time, profile, directory, address, outcome, answer_address, texts"
                                    " FROM attempts ORDER BY time, id"
                                  : "SELECT time, profile, directory, address, outcome, answer_address, ''"
                                    " FROM attempts ORDER BY time, id";
    const char* const one = texts ? "SELECT time, profile, directory, address, outcome, answer_address, texts"
                                    " FROM attempts WHERE profile = ?1 ORDER BY time, id"
                                  : "SELECT time, profile, directory, address, outcome, answer_address, ''"
                                    " FROM attempts WHERE profile = ?1 ORDER BY time, id";
    const bool ok = SelectRows(m_db, all, one, profile, [&](sqlite3_stmt* row) {
        AttemptRecord record;
        record.time = sqlite3_column_int64(row, 0);
        record.profile = ColumnBytes(row, 1);
        record.directory = ColumnBytes(row, 2);
        record.address = ColumnBytes(row, 3);
        const std::optional<AttemptOutcome> outcome = AttemptOutcomeFromName(ColumnBytes(row, 4));
        record.outcome = outcome.value_or(AttemptOutcome::NotConfirmed);
        record.answerAddress = ColumnBytes(row, 5);
        record.texts = ColumnBytes(row, 6);
        records.push_back(std::move(record));
    });
    if (!ok) {
        error = Describe("read");
        records.clear();
    }
    return ok;
}

bool HistoryStore::SetListingChecked(const std::string& profile, const std::string& directory, std::int64_t time,
                                     std::string& error) {
    if (m_db == nullptr) {
        error = "The submission history is not open.";
        return false;
    }
    const Statement upsert = Prepare(m_db, "INSERT INTO listing_checks (profile, directory, time) VALUES (?1, ?2, ?3)"
                                           " ON CONFLICT (profile, directory) DO UPDATE SET time = excluded.time");
    const bool ok = upsert && BindBytes(upsert.get(), 1, profile) && BindBytes(upsert.get(), 2, directory) &&
                    sqlite3_bind_int64(upsert.get(), 3, time) == SQLITE_OK && sqlite3_step(upsert.get()) == SQLITE_DONE;
    if (!ok) {
        error = Describe("written");
    }
    return ok;
}

bool HistoryStore::ReadListingChecks(const std::string& profile, std::map<std::string, std::int64_t>& times,
                                     std::string& error) const {
    times.clear();
    if (m_db == nullptr) {
        error = "The submission history is not open.";
        return false;
    }
    const Statement select = Prepare(m_db, "SELECT directory, time FROM listing_checks WHERE profile = ?1");
    if (!select || !BindBytes(select.get(), 1, profile)) {
        error = Describe("read");
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        times[ColumnBytes(select.get(), 0)] = sqlite3_column_int64(select.get(), 1);
    }
    if (rc != SQLITE_DONE) {
        error = Describe("read");
        times.clear();
        return false;
    }
    return true;
}

bool HistoryStore::AddListingCheck(const ListingCheckRecord& record, std::string& error) {
    if (m_db == nullptr) {
        error = "The submission history is not open.";
        return false;
    }
    const Statement insert = Prepare(m_db, "INSERT INTO listing_results (time, profile, directory, finding, address)"
                                           " VALUES (?1, ?2, ?3, ?4, ?5)");
    const bool ok = insert && sqlite3_bind_int64(insert.get(), 1, record.time) == SQLITE_OK &&
                    BindBytes(insert.get(), 2, record.profile) && BindBytes(insert.get(), 3, record.directory) &&
                    sqlite3_bind_text(insert.get(), 4, ListingFindingName(record.finding), -1, SQLITE_STATIC) ==
                        SQLITE_OK &&
                    BindBytes(insert.get(), 5, record.address) && sqlite3_step(insert.get()) == SQLITE_DONE;
    if (!ok) {
        error = Describe("written");
    }
    return ok;
}

bool HistoryStore::ReadListingCheckRecords(std::vector<ListingCheckRecord>& records, std::string& error,
                                           const std::string* profile) const {
    records.clear();
    if (m_db == nullptr) {
        error = "The submission history is not open.";
        return false;
    }
    if (m_version < 4) {
        return true; // a history opened for reading from before the findings were kept
    }
    const char* const all = "SELECT time, profile, directory, finding, address FROM listing_results ORDER BY time, id";
    const char* const one = "SELECT time, profile, directory, finding, address FROM listing_results"
                            " WHERE profile = ?1 ORDER BY time, id";
    const bool ok = SelectRows(m_db, all, one, profile, [&](sqlite3_stmt* row) {
        ListingCheckRecord record;
        record.time = sqlite3_column_int64(row, 0);
        record.profile = ColumnBytes(row, 1);
        record.directory = ColumnBytes(row, 2);
        record.finding = ListingFindingFromName(ColumnBytes(row, 3)).value_or(ListingFinding::NotFound);
        record.address = ColumnBytes(row, 4);
        records.push_back(std::move(record));
    });
    if (!ok) {
        error = Describe("read");
        records.clear();
    }
    return ok;
}

} // namespace vantorel
