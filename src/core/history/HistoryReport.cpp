#include "history/HistoryReport.h"

#include <ctime>
#include <map>
#include <set>
#include <utility>

#include "automation/Utf8Conversion.h"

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
bool IsWellFormedUtf8(const std::string& bytes) {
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

} // namespace

std::string ValidUtf8(const std::string& bytes) {
    if (IsWellFormedUtf8(bytes)) {
        return bytes;
    }
    std::optional<std::string> converted = ConvertToUtf8(bytes, "UTF-8");
    return converted ? std::move(*converted) : bytes;
}

std::string CsvField(const std::string& bytes) {
    std::string out;
    std::string text = ValidUtf8(bytes);
    if (!text.empty() && std::string("=+-@\t\r").find(text.front()) != std::string::npos) {
        text.insert(text.begin(), '\'');
    }
    if (text.find_first_of("\",\r\n") == std::string::npos) {
        return text;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string FormatHistoryCsv(const std::vector<HistoryRow>& rows) {
    std::string out = "Date,Profile,Directory,Outcome,Address\r\n";
    for (const HistoryRow& row : rows) {
        out += CsvField(FormatLocalTime(row.time));
        for (const std::string* field : {&row.profile, &row.directory, &row.outcome, &row.address}) {
            out += ',';
            out += CsvField(*field);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace vantorel
