/*
 * Formats a seconds count with its UTC date and time appended. Above the bound, or when gmtime_r
 * fails, date stays empty and the number stands alone.
 */
#include "util/UtcTime.h"

#include <cstdint>
#include <ctime>

namespace vantorel {

std::string UtcTimeText(std::uint64_t seconds) {
    std::tm utc{};
    char date[48] = "";
    if (seconds <= static_cast<std::uint64_t>(INT32_MAX) * 1000) {
        const auto when = static_cast<std::time_t>(seconds);
        if (gmtime_r(&when, &utc) != nullptr) {
            std::strftime(date, sizeof date, " (%Y-%m-%d %H:%M:%S UTC)", &utc);
        }
    }
    return std::to_string(seconds) + date;
}

} // namespace vantorel
