/*
 * Times the examination of a submission's answer page. OnEvent stamps the clock's time, the check
 * is due once the delay has passed and the page is complete, and BeginCheck clears the flag so
 * that one submission leads to at most one check.
 */
#include "automation/SubmitWatcher.h"

namespace vantorel {

bool SubmitDelayPassed(uint32_t submitTime, uint32_t now) {
    // For example, a submit at 0xFFFFF000 and now at 0xBB8 give 7096 ms elapsed.
    const uint32_t elapsed = now - submitTime; // unsigned: wraps with the clock
    // Strictly greater: at exactly 3000 ms the check is not yet due.
    return elapsed > kSubmitCheckDelayMs;
}

bool IsSubmitCheckDue(bool submitted, uint32_t submitTime, uint32_t now, bool pageComplete) {
    return submitted && SubmitDelayPassed(submitTime, now) && pageComplete;
}

void SubmitWatcher::OnEvent() {
    m_bSubmitted = true;
    m_dwSubmitTime = m_clock.NowMs();
}

bool SubmitWatcher::IsCheckDue(bool pageComplete) const {
    return IsSubmitCheckDue(m_bSubmitted, m_dwSubmitTime, m_clock.NowMs(), pageComplete);
}

bool SubmitWatcher::BeginCheck(bool pageComplete) {
    if (!IsCheckDue(pageComplete)) {
        return false;
    }
    m_bSubmitted = false;
    return true;
}

} // namespace vantorel
