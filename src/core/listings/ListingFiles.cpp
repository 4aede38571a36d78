/*
 * Loads the directory database into listing targets, and reads or records the listing schedule
 * kept in a history file. Each public function opens its own HistoryStore through OpenHistory, so
 * no store stays open between calls. OpenHistory lets callers pass a null movedAside when they do
 * not want the path that HistoryStore::Open reports. Errors come back as text in the error
 * argument, with false or an empty optional as the result.
 */
#include "listings/ListingCheck.h"

namespace vantorel {
namespace {

bool OpenHistory(HistoryStore& store, const std::filesystem::path& historyFile, std::string& error,
                 std::filesystem::path* movedAside) {
    // Open always needs a path to fill; it is copied out only when the caller passed a non-null
    // movedAside, even when opening failed.
    std::filesystem::path aside;
    const bool opened = store.Open(historyFile, error, aside);
    if (movedAside != nullptr) {
        *movedAside = aside;
    }
    return opened;
}

} // namespace

std::optional<std::vector<ListingTarget>> LoadListingTargets(const std::string& databasePath, const CProfile& profile,
                                                             std::string& error) {
    MessageCollector messages;
    // The same collector receives the database's messages while loading and is then handed on to
    // BuildListingTargets.
    CDirectoryDatabase database(messages);
    if (!database.LoadFile(databasePath)) {
        // A failed load yields no targets at all, and the database's own account of the problem
        // becomes the error text.
        error = database.LoadProblem();
        return std::nullopt;
    }
    return BuildListingTargets(database, profile, messages);
}

bool ReadListingSchedule(const std::filesystem::path& historyFile, const std::string& profile,
                         std::map<std::string, std::int64_t>& sentTimes,
                         std::map<std::string, std::int64_t>& checkedTimes, std::string& error,
                         std::filesystem::path* movedAside) {
    HistoryStore store;
    std::vector<AttemptRecord> records;
    // The steps short-circuit: the first one that fails leaves its reason in error and returns
    // false, and the later steps do not run.
    if (!OpenHistory(store, historyFile, error, movedAside) || !store.ReadAll(records, error, &profile) ||
        !store.ReadListingChecks(profile, checkedTimes, error)) {
        return false;
    }
    // sentTimes is only replaced once every read has succeeded.
    sentTimes = LastSentTimes(records, profile);
    return true;
}

bool RecordListingResultsInFile(const std::filesystem::path& historyFile, const std::string& profile,
                                const std::vector<ListingResult>& results, std::int64_t now, std::string& error,
                                std::filesystem::path* movedAside) {
    HistoryStore store;
    // Results are written only when the file opened; otherwise the open's reason is left in error.
    return OpenHistory(store, historyFile, error, movedAside) &&
           RecordListingResults(store, profile, results, now, error);
}

} // namespace vantorel
