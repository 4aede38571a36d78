#include "automation/SubmitWatcher.h"

namespace vantorel {

bool SubmitDelayPassed(uint32_t dwSubmitTime, uint32_t now) {
    const uint32_t elapsed = now - dwSubmitTime; // unsigned: wraps with the clock
    return elapsed > kSubmitCheckDelayMs;
}

bool IsSubmitCheckDue(bool bSubmitted, uint32_t dwSubmitTime, uint32_t now, bool bPageComplete) {
    return bSubmitted && SubmitDelayPassed(dwSubmitTime, now) && bPageComplete;
}

void SubmitWatcher::OnEvent() {
    m_bSubmitted = true;
    m_dwSubmitTime = m_clock.NowMs();
}

bool SubmitWatcher::IsCheckDue(bool bPageComplete) const {
    return IsSubmitCheckDue(m_bSubmitted, m_dwSubmitTime, m_clock.NowMs(), bPageComplete);
}

bool SubmitWatcher::BeginCheck(bool bPageComplete) {
    if (!IsCheckDue(bPageComplete)) {
        return false;
    }
    m_bSubmitted = false;
    return true;
}

} // namespace vantorel
