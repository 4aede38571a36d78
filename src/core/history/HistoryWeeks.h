#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryReport.h"

namespace vantorel {

// A week of the weekly chart: the local date of its Monday, and its counts.
struct ReportWeek {
    std::string monday; // YYYY-MM-DD
    int sent = 0;
    int newLive = 0;

    bool operator==(const ReportWeek& other) const {
        return monday == other.monday && sent == other.sent && newLive == other.newLive;
    }
};

// The longest stretch a weekly chart covers: three years.
inline constexpr std::size_t kReportWeeks = 156;

// Puts times into local weeks, Monday to Sunday: each week from the first one
// that holds a time to the week of now (or of the latest time, when that is
// later), weeks without any shown as zero, at most maxWeeks of them (the
// latest). sent and newLive are the times of the two series, in any order.
// Empty when both are empty.
std::vector<ReportWeek> CountWeeks(const std::vector<std::int64_t>& sent, const std::vector<std::int64_t>& newLive,
                                   std::int64_t now, std::size_t maxWeeks = kReportWeeks);

// The weeks of history rows (BuildHistoryRows), in any order: a "sent" or
// "marked by hand" row counts as a submission in its week; the earliest "live"
// row of each profile and directory counts as a new live listing in its week.
// Rows with an unknown date count nowhere.
std::vector<ReportWeek> HistoryWeeks(const std::vector<HistoryRow>& rows, std::int64_t now,
                                     std::size_t maxWeeks = kReportWeeks);
// The same of the rows of these indices alone (the rows a window shows).
std::vector<ReportWeek> HistoryWeeks(const std::vector<HistoryRow>& rows, const std::vector<std::size_t>& indices,
                                     std::int64_t now, std::size_t maxWeeks = kReportWeeks);

// The weeks in words, for a reader who cannot see the chart: the span, the
// totals, then each week that has something ("Week of 2026-01-05: 2 sent,
// 1 new live.").
std::string DescribeWeeks(const std::vector<ReportWeek>& weeks);

} // namespace vantorel
