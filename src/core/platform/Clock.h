#pragma once

#include <cstdint>
#include <functional>

namespace vantorel {

// A millisecond tick count that wraps around at 2^32, like the system tick
// count the submit watcher was designed for. Differences are taken in unsigned
// 32-bit arithmetic, so the wrap-around does not matter to them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t NowMs() const = 0;
};

// std::chrono::steady_clock in milliseconds, truncated to 32 bits.
class SteadyClock : public Clock {
public:
    uint32_t NowMs() const override;
};

// The time of day: seconds since 1970-01-01 UTC. The history's dates, the
// listing schedule and the report take one, so a test can set the date.
using WallClock = std::function<std::int64_t()>;
// The system's clock.
WallClock SystemWallClock();

} // namespace vantorel
