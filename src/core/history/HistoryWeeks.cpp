/*
 * Buckets history times into local Monday-to-Sunday weeks for the weekly chart, and describes the
 * result in words. HistoryWeeks picks the submission times and each profile and directory's first
 * live time out of the rows, and hands both series to CountWeeks. CountWeeks fills a continuous
 * run of weeks ending at now's week or later. DescribeWeeks turns those weeks into sentences.
 */
#include "history/HistoryWeeks.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace vantorel {
namespace {

// 1970-01-01 was a Thursday: the Monday on or before a day.
std::int64_t MondayOf(std::int64_t day) {
    // Day 0 is a Thursday, so adding 3 gives the days since the Monday before it; the outer "+ 7)
    // % 7" keeps days before 1970 non-negative. For example, day 0 gives 3 and maps to day -3, and
    // day 4 gives 0 and stays put.
    return day - (((day + 3) % 7) + 7) % 7;
}

std::string Counted(int count, const char* what) {
    return std::to_string(count) + " " + what;
}

} // namespace

std::vector<ReportWeek> CountWeeks(const std::vector<std::int64_t>& sent, const std::vector<std::int64_t>& newLive,
                                   std::int64_t now, std::size_t maxWeeks) {
    // With maxWeeks 0, the "maxWeeks - 1" below would wrap around, so this case returns early.
    if ((sent.empty() && newLive.empty()) || maxWeeks == 0) {
        return {};
    }
    LocalTimeFormatter days;
    // The map keeps weeks sorted, so begin() and rbegin() are the earliest and latest weeks
    // holding a time.
    std::map<std::int64_t, ReportWeek> weeks; // by the Monday's day number
    for (const std::int64_t time : sent) {
        ++weeks[MondayOf(days.Day(time))].sent;
    }
    for (const std::int64_t time : newLive) {
        ++weeks[MondayOf(days.Day(time))].newLive;
    }
    // A time later than now extends the chart past now's week.
    const std::int64_t last = std::max(MondayOf(days.Day(now)), weeks.rbegin()->first);
    // The range covers at most maxWeeks weeks. With 156, first is at least 155*7 days before last,
    // and older times are left off the chart.
    const std::int64_t first = std::max(weeks.begin()->first, last - 7 * static_cast<std::int64_t>(maxWeeks - 1));
    std::vector<ReportWeek> result;
    for (std::int64_t monday = first; monday <= last; monday += 7) {
        const auto found = weeks.find(monday);
        // A week with no times is shown with both counts at zero.
        ReportWeek week = found != weeks.end() ? found->second : ReportWeek{};
        week.monday = FormatDay(monday);
        result.push_back(std::move(week));
    }
    return result;
}

namespace {

// Gathers the two series from the rows that forEach hands to its callback.
template <typename ForEachRow>
std::vector<ReportWeek> WeeksOfRows(const ForEachRow& forEach, std::int64_t now, std::size_t maxWeeks) {
    const std::string sentName = AttemptOutcomeName(AttemptOutcome::Sent);
    const std::string markedName = AttemptOutcomeName(AttemptOutcome::MarkedByHand);
    const std::string liveName = AttemptOutcomeName(AttemptOutcome::Live);
    std::vector<std::int64_t> sent;
    // The keys view the rows' own strings, so they stay valid only while the rows are alive, which
    // holds for the whole of this call.
    std::map<std::pair<std::string_view, std::string_view>, std::int64_t> firstLive; // by profile and directory
    forEach([&](const HistoryRow& row) {
        // A row without a time has an unknown date and counts in no week.
        if (!row.time) {
            return;
        }
        if (row.outcome == sentName || row.outcome == markedName) {
            sent.push_back(*row.time);
        } else if (row.outcome == liveName) {
            // A repeated profile and directory keeps only its earliest live time. Later live rows
            // add nothing, so each listing counts as new only once.
            const auto [found, added] = firstLive.try_emplace({row.profile, row.directory}, *row.time);
            if (!added) {
                found->second = std::min(found->second, *row.time);
            }
        }
    });
    std::vector<std::int64_t> newLive;
    newLive.reserve(firstLive.size());
    for (const auto& each : firstLive) {
        newLive.push_back(each.second);
    }
    return CountWeeks(sent, newLive, now, maxWeeks);
}

} // namespace

std::vector<ReportWeek> HistoryWeeks(const std::vector<HistoryRow>& rows, std::int64_t now, std::size_t maxWeeks) {
    return WeeksOfRows(
        [&](const auto& take) {
            for (const HistoryRow& row : rows) {
                take(row);
            }
        },
        now, maxWeeks);
}

std::vector<ReportWeek> HistoryWeeks(const std::vector<HistoryRow>& rows, const std::vector<std::size_t>& indices,
                                     std::int64_t now, std::size_t maxWeeks) {
    return WeeksOfRows(
        [&](const auto& take) {
            for (const std::size_t index : indices) {
                // at() throws std::out_of_range for an index past the rows.
                take(rows.at(index));
            }
        },
        now, maxWeeks);
}

std::string DescribeWeeks(const std::vector<ReportWeek>& weeks) {
    if (weeks.empty()) {
        return "No submissions and no live listings yet.";
    }
    int sent = 0;
    int live = 0;
    std::string each;
    for (const ReportWeek& week : weeks) {
        sent += week.sent;
        live += week.newLive;
        // Weeks with nothing in them are summed but not named one by one.
        if (week.sent != 0 || week.newLive != 0) {
            each += " Week of " + week.monday + ": " + Counted(week.sent, "sent") + ", " +
                    Counted(week.newLive, "new live") + ".";
        }
    }
    std::string text = std::to_string(weeks.size()) + (weeks.size() == 1 ? " week" : " weeks") + ", from the week of " +
                       weeks.front().monday + " to the week of " + weeks.back().monday + ": " +
                       Counted(sent, "sent") + " and " + Counted(live, "new live") + " in all." + each;
    // This closing sentence appears only when at least one week in the span was empty.
    if (std::any_of(weeks.begin(), weeks.end(), [](const ReportWeek& week) { return week.sent == 0 && week.newLive == 0; })) {
        text += " The other weeks had none.";
    }
    return text;
}

} // namespace vantorel
