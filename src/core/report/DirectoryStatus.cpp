/*
 * Turns one profile's history into a status for each directory, and many profiles' statuses into
 * yield figures for each directory. BuildDirectoryStatuses keeps one Tally per directory in a
 * Tallies table and feeds the tallies in a fixed order: attempt records first (TakeRecord, where
 * each sending starts the tally over), then the state file's marks, then the listing checks
 * (TakeCheck), and last Decide, which picks the state. Checks must come after records and marks,
 * because each check is judged against the latest sending's time and whether it was sent at all.
 * CountStatuses and BuildDirectoryYield only read finished statuses; SplitHistoryByProfile makes
 * the per-profile input.
 */
#include "report/DirectoryStatus.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vantorel {

const char* DirectoryStateName(DirectoryState state) {
    switch (state) {
    case DirectoryState::NotSent:
        return "not sent";
    case DirectoryState::Pending:
        return "pending";
    case DirectoryState::Live:
        return "live";
    case DirectoryState::Lost:
        return "lost";
    case DirectoryState::LikelyRejected:
        return "likely rejected";
    }
    // Reached only with a value outside the enumerators, such as one cast from an integer.
    return "";
}

std::string DescribeStatus(const DirectoryStatus& status) {
    switch (status.state) {
    case DirectoryState::Pending:
        // Decide sets ageDays only when the sending date is known.
        if (!status.ageDays) {
            return "pending, sent on an unknown date";
        }
        // Singular only for exactly one: 0 gives "pending, 0 days", 1 gives "pending, 1 day".
        return "pending, " + std::to_string(*status.ageDays) + (*status.ageDays == 1 ? " day" : " days");
    case DirectoryState::Live:
        // NotFound on a live status means only a live record that kept no kind found it.
        if (status.kind == ListingFinding::NotFound) {
            return "live";
        }
        return std::string("live, ") + ListingFindingName(status.kind);
    // Not sent, lost and likely rejected are shown by their bare names.
    default:
        return DirectoryStateName(status.state);
    }
}

namespace {

// A directory's story so far, while the history is read.
struct Tally {
    DirectoryStatus status;
    bool sent = false;
    bool sendingRecorded = false; // a record sent, marked or unmarked it: the state file's mark adds nothing
};

class Tallies {
public:
    // Seeding with the named directories fixes their order in the output; a name given twice keeps
    // its first place, and directories met later are appended.
    explicit Tallies(const std::vector<std::string>& directories) {
        m_tallies.reserve(directories.size());
        m_index.reserve(directories.size());
        for (const std::string& directory : directories) {
            At(directory);
        }
    }

    // Returns a reference into m_tallies; adding a directory can reallocate the vector, so a
    // reference from an earlier call must not be kept across a call that adds one.
    Tally& At(const std::string& directory) {
        const auto found = m_index.find(directory);
        if (found != m_index.end()) {
            return m_tallies[found->second];
        }
        // The index is recorded before the append, so size() is the new tally's position.
        m_index.emplace(directory, m_tallies.size());
        m_tallies.emplace_back();
        m_tallies.back().status.directory = directory;
        return m_tallies.back();
    }

    std::vector<Tally>& All() { return m_tallies; }

private:
    std::vector<Tally> m_tallies;
    std::unordered_map<std::string, std::size_t> m_index;
};

// Everything gathered for an earlier sending (live dates, kind, address, misses) is dropped; the
// directory is moved out and put back because the whole status is replaced.
void StartOver(Tally& tally, bool sent, std::optional<std::int64_t> time) {
    const std::string directory = std::move(tally.status.directory);
    tally.status = DirectoryStatus{};
    tally.status.directory = directory;
    tally.status.sent = time;
    tally.sent = sent;
    tally.sendingRecorded = true;
}

void TakeRecord(Tally& tally, const AttemptRecord& record) {
    DirectoryStatus& status = tally.status;
    switch (record.outcome) {
    case AttemptOutcome::Sent:
    case AttemptOutcome::MarkedByHand:
        StartOver(tally, true, record.time);
        break;
    case AttemptOutcome::UnmarkedByHand:
        // An unmarking still counts as a recorded sending, so a state-file mark for the directory
        // is not taken as a sending afterwards.
        StartOver(tally, false, std::nullopt);
        break;
    case AttemptOutcome::Live:
        // Kept once for each sending when it is first found; a history from
        // before the checks' findings were kept has only these.
        if (!status.firstLive) {
            status.firstLive = record.time;
        }
        // With <=, a later record at the same time as the last one supplies the address.
        if (!status.lastLive || *status.lastLive <= record.time) {
            status.lastLive = record.time;
            status.listingAddress = record.address;
        }
        break;
    default:
        break;
    }
}

void TakeCheck(Tally& tally, const ListingCheckRecord& check) {
    DirectoryStatus& status = tally.status;
    // A check older than the latest sending belongs to an earlier one; with an unknown sending
    // date every check after the sending counts.
    if (!tally.sent || (status.sent && check.time < *status.sent)) {
        return; // about an earlier sending, or none
    }
    if (check.finding != ListingFinding::NotFound) {
        if (!status.firstLive) {
            status.firstLive = check.time;
        }
        // On the first finding value_or gives check.time itself; max keeps the latest time even if
        // checks arrive out of order.
        status.lastLive = std::max(status.lastLive.value_or(check.time), check.time);
        status.kind = check.finding;
        status.listingAddress = check.address;
        status.misses = 0;
    } else if (status.lastLive && check.time >= *status.lastLive) {
        ++status.misses;
    }
}

void Decide(Tally& tally, std::int64_t now) {
    DirectoryStatus& status = tally.status;
    // A directory not sent keeps only its name; every other field is reset.
    if (!tally.sent) {
        status = DirectoryStatus{std::move(status.directory)};
        return;
    }
    if (status.firstLive) {
        status.state = status.misses >= kLostAfterMisses ? DirectoryState::Lost : DirectoryState::Live;
        return;
    }
    // 90 days times 86400 gives 7776000 seconds.
    const std::int64_t likelyRejected = static_cast<std::int64_t>(kLikelyRejectedDays) * kSecondsPerDay;
    // A sending on an unknown date never becomes likely rejected; it stays pending with no age.
    if (status.sent && now - *status.sent >= likelyRejected) {
        status.state = DirectoryState::LikelyRejected;
        return;
    }
    status.state = DirectoryState::Pending;
    if (status.sent) {
        // A sending time after now gives 0 days; integer division floors, so 36 hours gives 1 day.
        status.ageDays = std::max<std::int64_t>(now - *status.sent, 0) / kSecondsPerDay;
    }
}

} // namespace

std::vector<DirectoryStatus> BuildDirectoryStatuses(const std::vector<std::string>& directories,
                                                    const ProfileHistory& history, std::int64_t now) {
    Tallies tallies(directories);
    for (const AttemptRecord& record : history.records) {
        TakeRecord(tallies.At(record.directory), record);
    }
    // A mark that no record explains was set before the history existed.
    for (const std::string& directory : history.markedDirectories) {
        Tally& tally = tallies.At(directory);
        // A mark with no record gives a sending with no date, which Decide leaves pending without
        // an age.
        if (!tally.sendingRecorded) {
            tally.sent = true;
        }
    }
    for (const ListingCheckRecord& check : history.checks) {
        TakeCheck(tallies.At(check.directory), check);
    }
    std::vector<DirectoryStatus> statuses;
    statuses.reserve(tallies.All().size());
    for (Tally& tally : tallies.All()) {
        Decide(tally, now);
        statuses.push_back(std::move(tally.status));
    }
    return statuses;
}

StatusCounts CountStatuses(const std::vector<DirectoryStatus>& statuses) {
    StatusCounts counts;
    for (const DirectoryStatus& status : statuses) {
        // Every state but NotSent counts, so sent equals pending plus live plus lost plus likely
        // rejected.
        counts.sent += status.IsSent() ? 1 : 0;
        switch (status.state) {
        case DirectoryState::Pending:
            ++counts.pending;
            break;
        case DirectoryState::Live:
            ++counts.live;
            // Each live status falls into exactly one kind; any kind but the three goes to
            // liveUnknownKind.
            ++(status.kind == ListingFinding::Follow     ? counts.follow
               : status.kind == ListingFinding::Nofollow ? counts.nofollow
               : status.kind == ListingFinding::Noindex  ? counts.noindex
                                                         : counts.liveUnknownKind);
            break;
        case DirectoryState::Lost:
            ++counts.lost;
            break;
        case DirectoryState::LikelyRejected:
            ++counts.likelyRejected;
            break;
        case DirectoryState::NotSent:
            break;
        }
    }
    return counts;
}

namespace {

// Taken by value so it can be sorted; an even count averages the two middle values, so {3, 5, 8,
// 10} gives 6.5.
std::optional<double> Median(std::vector<std::int64_t> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) {
        return static_cast<double>(values[middle]);
    }
    return (static_cast<double>(values[middle - 1]) + static_cast<double>(values[middle])) / 2.0;
}

std::optional<double> Share(int part, int whole) {
    if (whole == 0) {
        return std::nullopt;
    }
    return static_cast<double>(part) / static_cast<double>(whole);
}

} // namespace

std::vector<DirectoryYield> BuildDirectoryYield(const std::vector<std::string>& directories,
                                                const std::vector<std::vector<DirectoryStatus>>& statuses) {
    std::vector<DirectoryYield> yields;
    std::vector<std::vector<std::int64_t>> daysToLive;
    std::unordered_map<std::string, std::size_t> index;
    // Same index pattern as Tallies: the named directories are seeded first to fix their order.
    auto at = [&](const std::string& directory) -> std::size_t {
        const auto found = index.find(directory);
        if (found != index.end()) {
            return found->second;
        }
        index.emplace(directory, yields.size());
        yields.push_back(DirectoryYield{directory});
        daysToLive.emplace_back();
        return yields.size() - 1;
    };
    for (const std::string& directory : directories) {
        at(directory);
    }
    for (const std::vector<DirectoryStatus>& profile : statuses) {
        for (const DirectoryStatus& status : profile) {
            if (!status.IsSent()) {
                continue;
            }
            const std::size_t slot = at(status.directory);
            DirectoryYield& yield = yields[slot];
            ++yield.submissions;
            // WasLive covers both live and lost, so a lost listing counts as live and decided but
            // not still live.
            if (status.WasLive()) {
                ++yield.live;
                ++yield.decided;
                yield.stillLive += status.state == DirectoryState::Live ? 1 : 0;
                // Days to live are gathered only where the sending date is known; a first finding
                // before the sending gives 0.
                if (status.sent) {
                    daysToLive[slot].push_back(std::max<std::int64_t>(*status.firstLive - *status.sent, 0) /
                                               kSecondsPerDay);
                }
            } else if (status.state == DirectoryState::LikelyRejected) {
                ++yield.decided;
            }
        }
    }
    std::vector<DirectoryYield> sent;
    for (std::size_t i = 0; i < yields.size(); ++i) {
        DirectoryYield& yield = yields[i];
        // Directories nobody sent to are dropped, so the result can be shorter than directories.
        if (yield.submissions == 0) {
            continue;
        }
        yield.acceptanceRate = Share(yield.live, yield.decided);
        yield.stillLiveShare = Share(yield.stillLive, yield.live);
        yield.medianDaysToLive = Median(std::move(daysToLive[i]));
        sent.push_back(std::move(yield));
    }
    return sent;
}

std::vector<ProfileHistory> SplitHistoryByProfile(const std::vector<AttemptRecord>& records,
                                                  const std::vector<ListingCheckRecord>& checks,
                                                  const CProfileList& profiles) {
    std::vector<ProfileHistory> split;
    std::unordered_map<std::string, std::size_t> index;
    auto at = [&](const std::string& profile) -> ProfileHistory& {
        const auto found = index.find(profile);
        if (found != index.end()) {
            return split[found->second];
        }
        index.emplace(profile, split.size());
        split.push_back(ProfileHistory{profile});
        return split.back();
    };
    // Each profile of the list gets an entry, even with no history; profiles only the records or
    // checks name are appended after, in the order first met, and records and checks keep their
    // input order.
    for (const CProfile& profile : profiles.Profiles()) {
        ProfileHistory& history = at(profile.m_strName);
        for (std::string_view directory : profile.m_sentDirectories) {
            history.markedDirectories.emplace_back(directory);
        }
    }
    for (const AttemptRecord& record : records) {
        at(record.profile).records.push_back(record);
    }
    for (const ListingCheckRecord& check : checks) {
        at(check.profile).checks.push_back(check);
    }
    return split;
}

} // namespace vantorel
