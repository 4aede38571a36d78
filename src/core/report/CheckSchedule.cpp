#include "report/CheckSchedule.h"

namespace vantorel {

bool IsListingCheckDue(const DirectoryStatus& status, const std::optional<std::int64_t>& lastChecked,
                       std::int64_t now) {
    if (status.state == DirectoryState::NotSent || status.state == DirectoryState::Lost) {
        return false;
    }
    const std::int64_t recheck = static_cast<std::int64_t>(kLiveRecheckDays) * kSecondsPerDay;
    if (!status.sent) {
        // Sent on an unknown date, so long enough ago for every check after a sending.
        if (!lastChecked) {
            return true;
        }
        return status.state == DirectoryState::Live && now - *lastChecked >= recheck;
    }
    const std::int64_t sent = *status.sent;
    // A check from before this sending was about an earlier one.
    const bool checkedSince = lastChecked && *lastChecked >= sent;
    const std::int64_t checked = checkedSince ? *lastChecked : 0;
    bool reached = false;
    std::int64_t milestone = 0; // the latest check day reached
    for (const int days : kCheckDaysAfterSending) {
        const std::int64_t at = sent + static_cast<std::int64_t>(days) * kSecondsPerDay;
        if (now >= at) {
            milestone = at;
            reached = true;
        }
    }
    if (!reached) {
        return false; // less than a week old
    }
    if (!checkedSince || checked < milestone) {
        // Likely rejected from its 90th day on: the check of that day still
        // looks, as a late listing turns it live.
        return true;
    }
    const std::int64_t last = sent + static_cast<std::int64_t>(kCheckDaysAfterSending[2]) * kSecondsPerDay;
    return status.state == DirectoryState::Live && now >= last && now - checked >= recheck;
}

std::vector<std::string> DueListingChecks(const std::vector<DirectoryStatus>& statuses,
                                          const std::map<std::string, std::int64_t>& lastChecked,
                                          const CheckScheduleOptions& options, const WallClock& clock) {
    std::vector<std::string> due;
    if (!options.enabled) {
        return due;
    }
    const std::int64_t now = clock();
    for (const DirectoryStatus& status : statuses) {
        const auto checked = lastChecked.find(status.directory);
        const std::optional<std::int64_t> last =
            checked != lastChecked.end() ? std::optional<std::int64_t>(checked->second) : std::nullopt;
        if (IsListingCheckDue(status, last, now)) {
            due.push_back(status.directory);
        }
    }
    return due;
}

} // namespace vantorel
