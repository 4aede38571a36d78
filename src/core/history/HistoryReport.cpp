#include "history/HistoryReport.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <map>
#include <string_view>
#include <set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace vantorel {

std::vector<HistoryRow> BuildHistoryRows(const std::vector<AttemptRecord>& records, const CProfileList& profiles,
                                         const std::string* profile) {
    std::set<std::pair<std::string, std::string>> explained;
    for (const AttemptRecord& record : records) {
        if (record.outcome == AttemptOutcome::Sent || record.outcome == AttemptOutcome::MarkedByHand) {
            explained.emplace(record.profile, record.directory);
        }
    }
    std::vector<HistoryRow> rows;
    for (const CProfile& each : profiles.Profiles()) {
        if (profile != nullptr && each.m_strName != *profile) {
            continue;
        }
        for (std::string_view directory : each.m_sentDirectories) {
            if (explained.count({each.m_strName, std::string(directory)}) == 0) {
                rows.push_back(HistoryRow{std::nullopt, each.m_strName, std::string(directory), kSentDateUnknown, {}});
            }
        }
    }
    std::map<std::pair<std::string, std::string>, std::int64_t> lastSent;
    for (const AttemptRecord& record : records) {
        if (record.outcome == AttemptOutcome::Sent || record.outcome == AttemptOutcome::MarkedByHand) {
            lastSent[{record.profile, record.directory}] = record.time;
        }
        if (profile == nullptr || record.profile == *profile) {
            HistoryRow row{record.time, record.profile, record.directory, AttemptOutcomeName(record.outcome),
                           record.address};
            if (record.outcome == AttemptOutcome::Live) {
                const auto sent = lastSent.find({record.profile, record.directory});
                if (sent != lastSent.end()) {
                    row.details = DaysAfterSent(sent->second, record.time);
                }
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string DaysAfterSent(std::int64_t sent, std::int64_t live) {
    constexpr std::int64_t kDay = 24 * 60 * 60;
    const std::int64_t days = live > sent ? (live - sent) / kDay : 0;
    if (days == 0) {
        return "the same day as sent";
    }
    return std::to_string(days) + (days == 1 ? " day" : " days") + " after sent";
}

std::string FormatLocalTime(const std::optional<std::int64_t>& time) {
    if (!time) {
        return {};
    }
    const std::time_t seconds = static_cast<std::time_t>(*time);
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) {
        return {};
    }
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text, length);
}

namespace {

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, no
// code point above U+10FFFF). Most texts are, and then need no conversion.
bool IsWellFormedUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++p;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

// The CSV text, written into one buffer: without a sink the buffer grows by
// doubling and holds the whole text; with one, each time it is full it is
// handed to the sink and used again.
class CsvWriter {
public:
    CsvWriter(std::size_t size, const HistoryCsvSink* sink) : m_sink(sink) { m_out.resize(size); }

    void Put(char c) {
        Room(1);
        m_out[m_used++] = c;
    }
    void Put(std::string_view text) {
        Room(text.size());
        std::memcpy(&m_out[m_used], text.data(), text.size());
        m_used += text.size();
    }

    // A field's text as RFC 4180 has it, defused: a leading apostrophe before
    // what a spreadsheet would take for a formula (or before an apostrophe
    // the text begins with), quotes around a field with
    // a quote, comma or line break, and each quote doubled. Bytes that are not
    // UTF-8 become U+FFFD.
    void Field(std::string_view text) {
        const FieldScan scan = Scan(text);
        if (scan.notAscii && !IsWellFormedUtf8(text)) {
            const std::string valid = ValidUtf8(text);
            Text(valid, Scan(valid));
        } else {
            Text(text, scan);
        }
    }

    std::string Finish() {
        m_out.resize(m_used);
        return std::move(m_out);
    }
    // Hands what is left to the sink; false when the sink failed, now or before.
    bool Flush() {
        if (m_failed || m_used == 0) {
            m_used = 0; // after a failure, the rest is dropped
            return !m_failed;
        }
        m_failed = !(*m_sink)(std::string_view(m_out.data(), m_used));
        m_used = 0;
        return !m_failed;
    }

private:
    struct FieldScan {
        bool quoted = false;   // a quote, comma or line break: the field goes in quotes
        bool notAscii = false; // a byte above 0x7F: the UTF-8 must be checked
    };

    void Text(std::string_view text, const FieldScan& scan) {
        bool formula = false;
        if (!text.empty()) {
            switch (text.front()) {
            case '=':
            case '+':
            case '-':
            case '@':
            case '\t':
            case '\r':
            case '\'':
                // A leading apostrophe of the text's own is guarded as well,
                // so that a reader can tell the guard from the text: one
                // apostrophe is taken away, whatever follows it.
                formula = true;
                break;
            default:
                break;
            }
        }
        if (scan.quoted) {
            Put('"');
        }
        if (formula) {
            Put('\'');
        }
        if (!scan.quoted) {
            Put(text);
            return;
        }
        for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"')) {
            Put(text.substr(0, quote + 1));
            Put('"');
            text.remove_prefix(quote + 1);
        }
        Put(text);
        Put('"');
    }

    // One pass over the bytes, sixteen at a time where the processor has
    // SSE2: most fields need neither quotes nor a UTF-8 check.
    static FieldScan Scan(std::string_view text) {
#if defined(__SSE2__)
        const char* p = text.data();
        const std::size_t size = text.size();
        __m128i specials = _mm_setzero_si128();
        __m128i highs = _mm_setzero_si128();
        auto take = [&](__m128i bytes) {
            const __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
            const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
            specials = _mm_or_si128(specials, _mm_or_si128(quotes, breaks));
            highs = _mm_or_si128(highs, bytes);
        };
        if (size >= 16) {
            for (std::size_t at = 0; at + 16 <= size; at += 16) {
                take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
            }
            // The last sixteen bytes, overlapping those before: a byte seen twice changes nothing.
            take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size - 16)));
        } else {
            // A short field, padded with zero bytes, which are neither special nor high.
            alignas(16) char padded[16] = {};
            std::memcpy(padded, p, size);
            take(_mm_load_si128(reinterpret_cast<const __m128i*>(padded)));
        }
        return FieldScan{_mm_movemask_epi8(specials) != 0, _mm_movemask_epi8(highs) != 0};
#else
        bool special = false;
        unsigned char high = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            special = special || byte == '"' || byte == ',' || byte == '\r' || byte == '\n';
            high |= byte;
        }
        return FieldScan{special, (high & 0x80) != 0};
#endif
    }

    void Room(std::size_t size) {
        if (m_out.size() - m_used >= size) {
            return;
        }
        if (m_sink != nullptr) {
            Flush();
        }
        if (m_out.size() - m_used < size) {
            m_out.resize(std::max(m_out.size() * 2, m_used + size));
        }
    }

    const HistoryCsvSink* m_sink;
    bool m_failed = false;
    std::string m_out;
    std::size_t m_used = 0;
};

// Local seconds since 1970 of 1000-01-01 00:00:00 and 9999-12-31 23:59:59:
// FormatLocalTime writes the years outside in its own way.
constexpr std::int64_t kFirstFourDigitYear = -30610224000;
constexpr std::int64_t kLastFourDigitYear = 253402300799;

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

bool Offset(std::int64_t time, long& offset, int& dst) {
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm parts{};
    if (seconds != time || localtime_r(&seconds, &parts) == nullptr) {
        return false;
    }
    offset = parts.tm_gmtoff;
    dst = parts.tm_isdst;
    return true;
}

bool SteadyOffset(std::int64_t hourStart, long& offset) {
    long last = 0;
    int firstDst = 0;
    int lastDst = 0;
    return Offset(hourStart, offset, firstDst) && Offset(hourStart + 3599, last, lastDst) && offset == last &&
           firstDst == lastDst;
}

// Writes value in width digits, zeros in front, at text.
void Digits(char* text, long value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

struct CivilDate {
    long year;
    long month;
    long day;
};

// The civil date of a day number (Howard Hinnant's days_from_civil, inverted).
CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = FloorDiv(shifted, 146097);
    const long dayOfEra = static_cast<long>(shifted - era * 146097);
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long year = static_cast<long>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
    return CivilDate{year, month, day};
}

// "YYYY-MM-DD" of a day since 1970 at text, for a four-digit year.
void FormatDay(char* text, std::int64_t days) {
    const CivilDate date = CivilFromDays(days);
    Digits(text, date.year, 4);
    Digits(text + 5, date.month, 2);
    Digits(text + 8, date.day, 2);
}

} // namespace

// The local time of an hour in which the zone's offset does not change is
// the universal time plus that offset. The offset is asked for at the first
// and the last second of each hour met; when the two differ, the hour holds a
// change of the offset (daylight saving time begins or ends), and its dates
// are made by FormatLocalTime one by one. (No time zone changes its offset
// twice within an hour and back again.)
const std::string& LocalTimeFormatter::Format(std::int64_t time) {
    // Years 1000 to 9999, with a day to spare for any zone's offset.
    if (time < kFirstFourDigitYear - 86400 || time > kLastFourDigitYear + 86400) {
        m_text = FormatLocalTime(time);
        m_day = INT64_MIN;
        return m_text;
    }
    const std::int64_t hour = FloorDiv(time, 3600);
    if (hour != m_hour) {
        m_hour = hour;
        m_steady = SteadyOffset(hour * 3600, m_offset);
    }
    const std::int64_t local = time + m_offset;
    if (!m_steady || local < kFirstFourDigitYear || local > kLastFourDigitYear) {
        m_text = FormatLocalTime(time);
        m_day = INT64_MIN;
        return m_text;
    }
    // "YYYY-MM-DD HH:MM:SS"; the date only when the day is another.
    const std::int64_t day = FloorDiv(local, 86400);
    if (day != m_day) {
        m_text = "YYYY-MM-DD HH:MM:SS";
        FormatDay(&m_text[0], day);
        m_day = day;
    }
    const long second = static_cast<long>(local - day * 86400);
    Digits(&m_text[11], second / 3600, 2);
    Digits(&m_text[14], second / 60 % 60, 2);
    Digits(&m_text[17], second % 60, 2);
    return m_text;
}

std::int64_t LocalTimeFormatter::Day(std::int64_t time) {
    const std::int64_t hour = FloorDiv(time, 3600);
    if (hour != m_hour) {
        m_hour = hour;
        m_steady = SteadyOffset(hour * 3600, m_offset);
    }
    long offset = m_offset;
    int dst = 0;
    if (!m_steady && !Offset(time, offset, dst)) {
        offset = 0;
    }
    return FloorDiv(time + offset, 86400);
}

std::string FormatDay(std::int64_t day) {
    const CivilDate date = CivilFromDays(day);
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", date.year, date.month, date.day);
    return text;
}

namespace {

constexpr std::string_view kCsvHeader = "Date,Profile,Directory,Outcome,Address\r\n";

void WriteCsvRows(CsvWriter& out, const std::vector<HistoryRow>& rows) {
    out.Put(kCsvHeader);
    LocalTimeFormatter dates;
    for (const HistoryRow& row : rows) {
        if (row.time) {
            // Digits, dashes, colons and a space need no quotes and are no
            // formula; a year before 1000 (FormatLocalTime's own text) may be.
            const std::string& date = dates.Format(*row.time);
            if (!date.empty() && date.front() >= '1' && date.front() <= '9') {
                out.Put(date);
            } else {
                out.Field(date);
            }
        }
        for (const std::string* field : {&row.profile, &row.directory, &row.outcome, &row.address}) {
            out.Put(',');
            out.Field(*field);
        }
        out.Put("\r\n");
    }
}

} // namespace

std::string CsvField(const std::string& bytes) {
    CsvWriter out(bytes.size() + 8, nullptr);
    out.Field(bytes);
    return out.Finish();
}

std::string FormatHistoryCsv(const std::vector<HistoryRow>& rows) {
    // One buffer for the whole text, as large as can be foreseen.
    std::size_t size = kCsvHeader.size();
    for (const HistoryRow& row : rows) {
        size += 19 + 6 + row.profile.size() + row.directory.size() + row.outcome.size() + row.address.size();
    }
    CsvWriter out(size + size / 32, nullptr);
    WriteCsvRows(out, rows);
    return out.Finish();
}

bool FormatHistoryCsv(const std::vector<HistoryRow>& rows, const HistoryCsvSink& sink) {
    CsvWriter out(kHistoryCsvPiece, &sink);
    WriteCsvRows(out, rows);
    return out.Flush();
}

} // namespace vantorel
