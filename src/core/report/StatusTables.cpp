/*
 * Builds what the status tables show, one profile's statuses and the yield over every profile, and
 * formats the statuses as CSV and shares as percentages. ReadStatusTables reads the whole history
 * from an open store and passes it to BuildStatusTables, which splits it by profile, builds each
 * profile's statuses and keeps a copy of the chosen one's. OrderByAcceptanceRate and StatusDetails
 * only read what these produce.
 */
#include "report/StatusTables.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "history/HistoryReport.h"

namespace vantorel {

StatusTables BuildStatusTables(const std::vector<std::string>& directories, const std::vector<AttemptRecord>& records,
                               const std::vector<ListingCheckRecord>& checks, const CProfileList& profiles,
                               const std::string& profile, std::int64_t now) {
    StatusTables tables;
    std::vector<std::vector<DirectoryStatus>> everyProfile;
    bool found = false;
    // Every profile's statuses are built because the yield spans all profiles; only the first
    // entry for the chosen profile is copied out.
    for (const ProfileHistory& history : SplitHistoryByProfile(records, checks, profiles)) {
        everyProfile.push_back(BuildDirectoryStatuses(directories, history, now));
        if (!found && history.profile == profile) {
            tables.statuses = everyProfile.back();
            found = true;
        }
    }
    if (!found) {
        // A profile with no marks and no history: every directory not sent.
        tables.statuses = BuildDirectoryStatuses(directories, ProfileHistory{profile}, now);
    }
    tables.yield = BuildDirectoryYield(directories, everyProfile);
    return tables;
}

bool ReadStatusTables(const HistoryStore& store, const std::vector<std::string>& directories,
                      const CProfileList& profiles, const std::string& profile, std::int64_t now, StatusTables& tables,
                      std::string& error) {
    std::vector<AttemptRecord> records;
    std::vector<ListingCheckRecord> checks;
    bool read = true;
    // A closed store is not an error: the tables come from the marks alone and true is returned. A
    // failed read also builds from the marks alone, but returns false with the message in error.
    if (store.IsOpen() && (!store.ReadAll(records, error) || !store.ReadListingCheckRecords(checks, error))) {
        records.clear();
        checks.clear();
        read = false;
    }
    tables = BuildStatusTables(directories, records, checks, profiles, profile, now);
    return read;
}

std::vector<std::size_t> OrderByAcceptanceRate(const std::vector<std::string>& directories,
                                               const std::vector<DirectoryYield>& yield) {
    std::unordered_map<std::string, const DirectoryYield*> byName;
    for (const DirectoryYield& one : yield) {
        byName.emplace(one.directory, &one);
    }
    // A rank that sorts best first: the rate, negated; no rate between the
    // rates above zero and zero itself.
    auto rank = [&](std::size_t position) {
        const auto found = byName.find(directories[position]);
        if (found == byName.end() || !found->second->acceptanceRate) {
            return 0.0;
        }
        const double rate = *found->second->acceptanceRate;
        // Rates 0.8, 0.5, none and 0 rank -0.8, -0.5, 0 and 1.0, so they sort in that order;
        // stable_sort keeps the given order among equal ranks.
        return rate > 0 ? -rate : 1.0;
    };
    std::vector<std::size_t> order(directories.size());
    std::vector<double> ranks(directories.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        ranks[i] = rank(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    return order;
}

std::string StatusDetails(const DirectoryStatus& status) {
    const std::string described = DescribeStatus(status);
    const std::string name = DirectoryStateName(status.state);
    // Strips the state name and the ", " after it: "pending, 12 days" gives "12 days"; a bare name
    // such as "live" gives an empty text.
    return described.size() > name.size() + 2 && described.compare(0, name.size(), name) == 0
               ? described.substr(name.size() + 2)
               : std::string();
}

std::string FormatStatusCsv(const std::vector<DirectoryStatus>& statuses) {
    std::string csv = "directory,status,details,sent,live since,listing page\r\n";
    LocalTimeFormatter days;
    for (const DirectoryStatus& status : statuses) {
        // The sent column holds the day when known, "unknown" for a sending with no date, and
        // nothing when not sent.
        const std::string sent = status.sent ? FormatDay(days.Day(*status.sent)) : status.IsSent() ? "unknown" : "";
        const std::string live = status.firstLive && status.IsSent() ? FormatDay(days.Day(*status.firstLive)) : "";
        // The listing page is written only for a directory that was live since its sending; rows
        // end in CRLF.
        csv += CsvField(status.directory) + "," + CsvField(DirectoryStateName(status.state)) + "," +
               CsvField(StatusDetails(status)) + "," + sent + "," + live + "," +
               CsvField(status.WasLive() ? status.listingAddress : std::string()) + "\r\n";
    }
    return csv;
}

std::string FormatShare(const std::optional<double>& share) {
    if (!share) {
        return {};
    }
    // Rounded to a whole percent: 0.5 gives "50%", two thirds "67%"; no share gives an empty text.
    return std::to_string(static_cast<int>(std::lround(*share * 100.0))) + "%";
}

} // namespace vantorel
