/*
 * Implements both clocks with std::chrono: a steady millisecond tick and the system time in whole
 * seconds.
 */
#include "platform/Clock.h"

#include <chrono>

namespace vantorel {

uint32_t SteadyClock::NowMs() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

WallClock SystemWallClock() {
    return [] {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
}

} // namespace vantorel
