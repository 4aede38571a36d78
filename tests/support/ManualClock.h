#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace vantorel {

// A clock that only moves when told to, so that a test decides what time it is.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint32_t start = 0) : m_now(start) {}
    uint32_t NowMs() const override { return m_now; }
    void Set(uint32_t now) { m_now = now; }
    void Advance(uint32_t ms) { m_now += ms; }

private:
    uint32_t m_now;
};

} // namespace vantorel
