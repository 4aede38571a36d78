#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "report/DirectoryStatus.h"

namespace vantorel {

// The days after a sending at which its listing is checked: the first check
// once it is a week old, then at a month and at three months.
inline constexpr int kCheckDaysAfterSending[] = {7, 30, 90};
// A live listing is checked again this many days after its last check.
inline constexpr int kLiveRecheckDays = 90;

// The settings of the checks on a schedule.
struct CheckScheduleOptions {
    bool enabled = true; // the switch: off, nothing is ever due
};

// Whether a directory's listing is due for a check at now, given when it was
// last checked (none: never). Due are:
// - a sending at least 7 days old that no check has looked at since;
// - again once it is 30, and once it is 90 days old, unless a check looked at
//   it after that day came;
// - after that, every kLiveRecheckDays days while it is live.
// A directory not sent or lost is not due, nor one likely rejected once the
// check of its 90th day has looked. A sending on an
// unknown date (a mark from before the history) is due once when never
// checked, and then only while it is live.
bool IsListingCheckDue(const DirectoryStatus& status, const std::optional<std::int64_t>& lastChecked, std::int64_t now);

// The directories due for a check now (the clock's time), in the statuses'
// order; none when the schedule is off. lastChecked holds when each directory
// was last checked (HistoryStore::ReadListingChecks).
std::vector<std::string> DueListingChecks(const std::vector<DirectoryStatus>& statuses,
                                          const std::map<std::string, std::int64_t>& lastChecked,
                                          const CheckScheduleOptions& options, const WallClock& clock);

} // namespace vantorel
