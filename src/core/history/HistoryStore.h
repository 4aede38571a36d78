#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace vantorel {

// How one submission attempt ended.
enum class AttemptOutcome {
    Sent,           // the answer page held the directory's success text
    NotConfirmed,   // the answer page lacked it, or could not be read
    Abandoned,      // another directory or profile was chosen, or the window closed, before the check
    MarkedByHand,   // the user set the sent mark
    UnmarkedByHand, // the user cleared the sent mark
    Live,           // the listing check found the site on the directory's pages; address is the listing page
};

// The outcome's name as the user reads it, in the table and in exports; also
// its stored value.
const char* AttemptOutcomeName(AttemptOutcome outcome);
std::optional<AttemptOutcome> AttemptOutcomeFromName(const std::string& name);

// The words that tell the user where a damaged history went (the movedAside of
// HistoryStore::Open).
std::string DamagedHistoryNotice(const std::filesystem::path& movedAside);

// One attempt as it is kept. Texts are bytes as the profile, the database and
// the pages gave them; nothing is converted.
struct AttemptRecord {
    std::int64_t time = 0; // seconds since 1970-01-01 UTC
    std::string profile;
    std::string directory;
    std::string address; // the submission page opened
    AttemptOutcome outcome = AttemptOutcome::NotConfirmed;
    std::string answerAddress; // the page that answered the submission; empty when none was read
    // Which of the profile's texts the fill chose where it had several (title
    // and description variants): one line "<form field>: <text>" for each such
    // field, in the fill's order; empty when there was no choice.
    std::string texts{};

    bool operator==(const AttemptRecord& other) const {
        return time == other.time && profile == other.profile && directory == other.directory &&
               address == other.address && outcome == other.outcome && answerAddress == other.answerAddress &&
               texts == other.texts;
    }
};

// What one listing check found on one directory's pages.
enum class ListingFinding {
    NotFound, // the pages were read and held no link to the site
    Follow,   // a link that search engines follow
    Nofollow, // links only with nofollow, ugc or sponsored, or a page whose robots meta says nofollow
    Noindex,  // a link on a page whose robots meta says noindex
};

// "not found", "follow", "nofollow", "noindex": the stored value.
const char* ListingFindingName(ListingFinding finding);
std::optional<ListingFinding> ListingFindingFromName(const std::string& name);

// One listing check of one directory, as it is kept: every check that read
// the pages, found or not, so that a listing that disappears can be told.
struct ListingCheckRecord {
    std::int64_t time = 0; // seconds since 1970-01-01 UTC
    std::string profile;
    std::string directory;
    ListingFinding finding = ListingFinding::NotFound;
    std::string address; // the listing page; else the page looked at

    bool operator==(const ListingCheckRecord& other) const {
        return time == other.time && profile == other.profile && directory == other.directory &&
               finding == other.finding && address == other.address;
    }
};

// The submission history: an SQLite database in WAL mode whose schema version
// is kept in PRAGMA user_version and brought up to date on opening. Values are
// only ever bound to prepared statements. Each call reports its fault in
// words for the user; none throws.
class HistoryStore {
public:
    static constexpr int kSchemaVersion = 5;

    HistoryStore() = default;
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens or creates the database for reading and writing; the file and its
    // journal files are made private to their owner (0600). A file that is
    // not a database, or a damaged one, is renamed aside (never deleted) and a
    // new one is started; movedAside then names the old file. False, with the
    // reason in error, when there is no usable history (a read-only folder, a
    // database locked by another program for too long, a full disk).
    bool Open(const std::filesystem::path& file, std::string& error, std::filesystem::path& movedAside);
    // Opens an existing database for reading only; nothing is created,
    // migrated or renamed. False with the reason when it cannot be read.
    bool OpenForReading(const std::filesystem::path& file, std::string& error);
    bool IsOpen() const { return m_db != nullptr; }
    void Close();

    // Runs work in one write transaction: what it writes is kept whole, or,
    // when it returns false or the commit fails, not at all. work reports its
    // own fault in its error argument. False with the reason in error.
    bool InTransaction(const std::function<bool(std::string& error)>& work, std::string& error);

    // Adds one record, in a transaction of its own unless InTransaction runs.
    bool Add(const AttemptRecord& record, std::string& error);
    // Every record, oldest first; only one profile's when profile is given.
    bool ReadAll(std::vector<AttemptRecord>& records, std::string& error, const std::string* profile = nullptr) const;

    // Notes when the listing check last looked at a profile's directory
    // (seconds since 1970-01-01 UTC), replacing the time before; inside
    // InTransaction, as part of that transaction.
    bool SetListingChecked(const std::string& profile, const std::string& directory, std::int64_t time,
                           std::string& error);
    // When each of the profile's directories was last looked at by the listing check.
    bool ReadListingChecks(const std::string& profile, std::map<std::string, std::int64_t>& times,
                           std::string& error) const;

    // Adds what one listing check found, in a transaction of its own.
    bool AddListingCheck(const ListingCheckRecord& record, std::string& error);
    // Every listing check kept, oldest first; only one profile's when profile is given.
    bool ReadListingCheckRecords(std::vector<ListingCheckRecord>& records, std::string& error,
                                 const std::string* profile = nullptr) const;

private:
    bool Migrate(std::string& error);
    std::string Describe(const char* what) const;

    sqlite3* m_db = nullptr;
    std::filesystem::path m_file;
    int m_version = 0; // the schema version of the open file (an older one when opened for reading)
};

} // namespace vantorel
