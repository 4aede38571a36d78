#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "profiles/CProfile.h"

namespace vantorel {

inline constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
// Sent this many days ago and never found live: likely rejected.
inline constexpr int kLikelyRejectedDays = 90;
// Not found on this many checks in a row after it was found: lost.
inline constexpr int kLostAfterMisses = 2;

// Where a directory stands for a profile.
enum class DirectoryState {
    NotSent,
    Pending,        // sent, not found live yet, and less than kLikelyRejectedDays ago (or on an unknown date)
    Live,           // found live since the sending, and not lost since
    Lost,           // found live, then not found on kLostAfterMisses checks in a row
    LikelyRejected, // sent kLikelyRejectedDays days ago or more, never found live since
};

// "not sent", "pending", "live", "lost", "likely rejected".
const char* DirectoryStateName(DirectoryState state);

// What the history says about one directory for one profile. The latest
// sending decides: a "sent" or "marked by hand" record, or a sent mark of the
// state file that no record explains (sent before the history existed, on
// an unknown date); an "unmarked by hand" record after it makes the directory
// not sent. Only what the listing checks found after that sending counts.
struct DirectoryStatus {
    std::string directory;
    DirectoryState state = DirectoryState::NotSent;
    std::optional<std::int64_t> sent = {};      // when it was sent; none when not sent or on an unknown date
    std::optional<std::int64_t> firstLive = {}; // when it was first found live after the sending
    std::optional<std::int64_t> lastLive = {};  // when it was last found live
    // How the listing was last found: Follow, Nofollow or Noindex; NotFound
    // when only a live record from before the history kept the kind says so.
    ListingFinding kind = ListingFinding::NotFound;
    std::string listingAddress = {};          // the page the listing was last found on
    int misses = 0;                           // checks in a row that did not find it after it was last found
    std::optional<std::int64_t> ageDays = {}; // pending: whole days since the sending; none on an unknown date

    bool IsSent() const { return state != DirectoryState::NotSent; }
    bool WasLive() const { return firstLive.has_value(); }
};

// "pending, 12 days", "live, follow", "lost"... as a table shows the status.
std::string DescribeStatus(const DirectoryStatus& status);

// One profile's part of the history, as the statuses are made from it.
struct ProfileHistory {
    std::string profile;
    std::vector<AttemptRecord> records = {};         // oldest first; others' records are left out
    std::vector<ListingCheckRecord> checks = {};     // oldest first; others' are left out
    std::vector<std::string> markedDirectories = {}; // the state file's sent marks of the profile
};

// The status of each directory named, in that order, then of each directory
// the profile's history or marks name that is not among them, in the order
// they first appear. now is the time the ages and the 90 days are measured to.
std::vector<DirectoryStatus> BuildDirectoryStatuses(const std::vector<std::string>& directories,
                                                    const ProfileHistory& history, std::int64_t now);

// The counts a report's figures give.
struct StatusCounts {
    int sent = 0; // every status but not sent
    int pending = 0;
    int live = 0;
    int follow = 0;
    int nofollow = 0;
    int noindex = 0;
    int liveUnknownKind = 0; // live by a record that kept no kind
    int lost = 0;
    int likelyRejected = 0;
};
StatusCounts CountStatuses(const std::vector<DirectoryStatus>& statuses);

// How worthwhile a directory has been, over every profile's latest sending to it.
struct DirectoryYield {
    std::string directory;
    int submissions = 0; // profiles that sent to it
    int live = 0;        // of those, found live at some time since the sending (live now or lost)
    int stillLive = 0;   // of those, live now
    int decided = 0;     // submissions no longer pending: found live, or likely rejected
    // live / decided: a pending submission has not answered yet. None when
    // nothing is decided.
    std::optional<double> acceptanceRate = {};
    // The median of the whole days from sending to first found live, over the
    // live ones whose sending date is known. None without one.
    std::optional<double> medianDaysToLive = {};
    // stillLive / live; none when none went live.
    std::optional<double> stillLiveShare = {};
};

// The yield of each directory that any profile sent to, in the order the
// directories are named, then the others in the order first met. statuses
// holds each profile's statuses (BuildDirectoryStatuses).
std::vector<DirectoryYield> BuildDirectoryYield(const std::vector<std::string>& directories,
                                                const std::vector<std::vector<DirectoryStatus>>& statuses);

// Splits the whole history by profile: one ProfileHistory for each profile of
// the list, in its order, then for each profile only the history names.
std::vector<ProfileHistory> SplitHistoryByProfile(const std::vector<AttemptRecord>& records,
                                                  const std::vector<ListingCheckRecord>& checks,
                                                  const CProfileList& profiles);

} // namespace vantorel
