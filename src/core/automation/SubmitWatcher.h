#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace vantorel {

// How long after a submission its answer page is examined at the earliest.
constexpr uint32_t kSubmitCheckDelayMs = 3000;

// True when more than kSubmitCheckDelayMs have passed between submitTime and
// now. The difference is taken in unsigned 32-bit arithmetic, so a tick count
// that wrapped around in between does not matter.
bool SubmitDelayPassed(uint32_t submitTime, uint32_t now);

// The outcome branch's decision for a window that keeps m_bSubmitted and
// m_dwSubmitTime itself: a submission is waiting, its delay has passed and the
// page shown has finished loading. There is no upper limit: while the page keeps
// loading, the check keeps waiting.
bool IsSubmitCheckDue(bool submitted, uint32_t submitTime, uint32_t now, bool pageComplete);

// The submit watcher: notices the hooked form's submission and tells the timer
// when to examine the answer page. Idle until OnEvent; waiting until a check is
// begun or a directory is chosen. Each submission restarts the wait, so the check
// follows the last one.
class SubmitWatcher {
public:
    explicit SubmitWatcher(const Clock& clock) : m_clock(clock) {}

    // The hooked form was submitted: remember that and when.
    void OnEvent();

    // Whether the outcome branch should check now; changes nothing.
    bool IsCheckDue(bool pageComplete) const;

    // The outcome branch: when a check is due, go back to idle and answer true;
    // the caller then runs the check once, whatever its outcome.
    bool BeginCheck(bool pageComplete);

    // A directory was chosen: a submission seen before is no longer examined.
    // The submit time keeps its value.
    void OnDirectoryChosen() { m_bSubmitted = false; }

    bool IsSubmitted() const { return m_bSubmitted; }
    uint32_t SubmitTime() const { return m_dwSubmitTime; }

private:
    const Clock& m_clock;
    bool m_bSubmitted = false;
    uint32_t m_dwSubmitTime = 0;
};

} // namespace vantorel
