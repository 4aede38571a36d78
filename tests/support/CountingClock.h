#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace vantorel::test {

// A clock that tells the time of another clock and counts how often it was
// asked. The main window asks its clock once per timer tick (the outcome check
// compares the time with the last submission's), so the count is the number of
// ticks the window has run, and a read made after the test moved its clock is a
// tick that saw the new time.
class CountingClock : public Clock {
public:
    explicit CountingClock(const Clock& inner) : m_inner(&inner) {}
    // Tells another clock's time from now on; the count goes on.
    void Follow(const Clock& inner) { m_inner = &inner; }
    uint32_t NowMs() const override {
        ++m_reads;
        return m_inner->NowMs();
    }
    int Reads() const { return m_reads; }

private:
    const Clock* m_inner;
    mutable std::atomic<int> m_reads{0};
};

} // namespace vantorel::test
