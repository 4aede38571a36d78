#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "profiles/CProfile.h"
#include "report/DirectoryStatus.h"

namespace vantorel {

// What the Status window shows: one profile's statuses and every directory's
// yield over all profiles, both made from the same reading of the history.
struct StatusTables {
    std::vector<DirectoryStatus> statuses; // the profile's, in the order BuildDirectoryStatuses gives
    std::vector<DirectoryYield> yield;     // every directory any profile sent to
};

// Makes the tables from the whole history (records and listing checks of
// every profile, oldest first) and the profile list's sent marks. directories
// gives the order (the list's); profile is the one whose statuses are wanted.
// now is the time the ages and the 90 days are measured to.
StatusTables BuildStatusTables(const std::vector<std::string>& directories, const std::vector<AttemptRecord>& records,
                               const std::vector<ListingCheckRecord>& checks, const CProfileList& profiles,
                               const std::string& profile, std::int64_t now);

// Reads the whole history from an open store and makes the tables. A store
// that is not open holds nothing: the marks alone decide. False, with the
// reason in error and the tables made from the marks alone, when it cannot be
// read.
bool ReadStatusTables(const HistoryStore& store, const std::vector<std::string>& directories,
                      const CProfileList& profiles, const std::string& profile, std::int64_t now, StatusTables& tables,
                      std::string& error);

// The positions of directories (the list's order) in the order Next Unsent
// takes them by acceptance rate: the highest rate first; then those no
// submission has decided yet (no rate), which might still be good; then
// those with a rate of zero. Equal rates keep the list's order.
std::vector<std::size_t> OrderByAcceptanceRate(const std::vector<std::string>& directories,
                                               const std::vector<DirectoryYield>& yield);

// The statuses as CSV (as FormatHistoryCsv writes its fields): a header row,
// then one row a directory: directory, status, details (the age of a pending
// one, how a live one links), date sent, date found live, listing page.
std::string FormatStatusCsv(const std::vector<DirectoryStatus>& statuses);

// What a status adds to its state's name: "12 days" for a pending one,
// "follow" for a live one; else "".
std::string StatusDetails(const DirectoryStatus& status);

// "42%"; "" without a value.
std::string FormatShare(const std::optional<double>& share);

} // namespace vantorel
