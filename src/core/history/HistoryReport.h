#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryStore.h"
#include "profiles/CProfile.h"
#include "util/StoredText.h" // ValidUtf8, which the history's callers use

namespace vantorel {

// The outcome shown for a sent mark that the history holds no record of (a
// mark set before the history existed).
inline constexpr const char* kSentDateUnknown = "sent, date unknown";

// One row of the history as the window shows it and an export writes it.
struct HistoryRow {
    std::optional<std::int64_t> time; // none: the date is unknown
    std::string profile;
    std::string directory;
    std::string outcome;
    std::string address;
    // More about the outcome, for the window: a "live" row says how long after
    // its sending the listing was found ("12 days after sent"). Not exported.
    std::string details = {};

    bool operator==(const HistoryRow& other) const {
        return time == other.time && profile == other.profile && directory == other.directory &&
               outcome == other.outcome && address == other.address && details == other.details;
    }
};

// The whole story: first every sent mark of the profiles that no record
// explains (no "sent" or "marked by hand" record of that profile and
// directory), in the profiles' order, then the records, oldest first. Only
// the named profile's when profile is given. A "live" row's details give the
// days since the latest "sent" or "marked by hand" record before it.
std::vector<HistoryRow> BuildHistoryRows(const std::vector<AttemptRecord>& records, const CProfileList& profiles,
                                         const std::string* profile = nullptr);

// "YYYY-MM-DD HH:MM:SS" in the local time zone; empty for an unknown date.
std::string FormatLocalTime(const std::optional<std::int64_t>& time);

// FormatLocalTime for the many times of a table: the same texts, with the C
// library asked for the zone's offset about twice an hour of times met rather
// than for every time.
class LocalTimeFormatter {
public:
    // The text stays valid until the next call.
    const std::string& Format(std::int64_t time);
    // The local day of a time: days since 1970-01-01 in the local time zone.
    std::int64_t Day(std::int64_t time);

private:
    std::string m_text;
    std::int64_t m_hour = INT64_MIN; // the hour (since 1970) whose offset is known
    long m_offset = 0;
    bool m_steady = false; // the offset holds for the whole hour
    std::int64_t m_day = INT64_MIN; // the local day whose date m_text holds
};

// "YYYY-MM-DD" of a day since 1970-01-01 (see LocalTimeFormatter::Day).
std::string FormatDay(std::int64_t day);

// The rows as CSV (RFC 4180): a header row, CRLF line ends, every field in
// UTF-8, a field with a quote, comma or line break quoted with its quotes
// doubled. A field that a spreadsheet would take for a formula (it begins with
// =, +, -, @, a tab or a carriage return) gets a leading apostrophe, so it is
// shown as text and never run; so does a field that begins with an apostrophe
// of its own, so that a reader takes exactly one apostrophe away from a field
// that begins with one before any of these (or before a second apostrophe).
std::string FormatHistoryCsv(const std::vector<HistoryRow>& rows);

// The same text handed to sink in pieces of about kHistoryCsvPiece bytes, in
// order, so that a file can be written without the whole text in memory. The
// sink returns false when it failed; nothing more is handed to it then, and
// the result is false.
using HistoryCsvSink = std::function<bool(std::string_view piece)>;
inline constexpr std::size_t kHistoryCsvPiece = 256 * 1024;
bool FormatHistoryCsv(const std::vector<HistoryRow>& rows, const HistoryCsvSink& sink);
// One CSV field as FormatHistoryCsv writes it: valid UTF-8, formula-safe,
// quoted when it must be.
std::string CsvField(const std::string& bytes);

// "live, 3 days after sent"-style wording: "the same day", "1 day", "N days".
std::string DaysAfterSent(std::int64_t sent, std::int64_t live);

} // namespace vantorel
