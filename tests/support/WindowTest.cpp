/*
 * Carries out the fixture's longer steps against the harness that owns the main window: starting
 * it on a counting clock, turning a directory name into its list position, choosing entries as the
 * user does, and writing the database and state files into the fixture's data folder. The
 * selection helpers check afterwards that the session took the chosen directory. The fill and
 * check helpers read the finished count before acting, so they wait for exactly one more.
 */
#include "support/WindowTest.h"

#include "support/GuiTestSupport.h"
#include "support/PageScript.h"

namespace vantorel::test {

void WindowTest::StartWindowAt(const std::string& startPage, const Clock& clock) {
    // The counter is pointed at the clock before Start hands m_ticks to the window, so the
    // window's reads go through it from the start.
    m_ticks.Follow(clock);
    ASSERT_TRUE(m_harness.Start(m_messages, m_ticks, startPage)) << "the window did not start on " << startPage;
}

int WindowTest::IndexOf(const std::string& directory) const {
    const std::optional<int> index = m_harness.IndexOf(directory);
    if (!index) {
        ADD_FAILURE() << "no list entry for " << directory;
    }
    // -1 stands for no entry; EntryOf turns it into an empty string instead of reading the list.
    return index.value_or(-1);
}

std::string WindowTest::EntryOf(const std::string& directory) const {
    const int index = IndexOf(directory);
    return index < 0 ? std::string() : m_dialog->Parts().list.Text(index);
}

void WindowTest::UserSelectsProfile(const std::string& name) {
    ASSERT_TRUE(m_harness.UserSelectsProfile(name)) << name;
}

void WindowTest::SelectDirectory(const std::string& directory) {
    const int index = IndexOf(directory);
    ASSERT_GE(index, 0);
    m_harness.UserSelectsEntry(index);
    ASSERT_EQ(Session().CurrentDirectory(), directory);
}

void WindowTest::ChooseDirectoryAndWaitForFill(const std::string& directory) {
    // Read before the selection, so a fill that finishes during SelectDirectory still counts
    // toward fills + 1.
    const int fills = FinishedFillCount();
    SelectDirectory(directory);
    ASSERT_TRUE(WaitForFills(fills + 1)) << "no fill finished on the page of " << directory;
}

std::optional<std::string> WindowTest::TryPageScript(const std::string& script, std::chrono::milliseconds timeout) {
    return TryRunPageScript(m_dialog->Parts().page.Browser().GetWebView(), script, timeout);
}

bool WindowTest::RunSuccessCheck() {
    const int checks = FinishedCheckCount();
    // The check count is taken first, then the manual clock jumps 3001 ms at once, and the wait is
    // for the next finished check.
    m_clock.Advance(3001);
    return m_harness.WaitForChecks(checks + 1);
}

void WindowTest::LetTimerRun() {
    // Three counted reads of the window clock, one per timer tick.
    ASSERT_TRUE(WaitForTicks(m_ticks, 3)) << "the window's timer did not tick";
}

void WindowTest::WriteDatabase(const std::string& xml) {
    WriteFileBytes(m_data / "dirdata.xml", xml);
}

void WindowTest::WriteStateFile(const std::string& bytes) {
    WriteFileBytes(m_data / "sv.dat", bytes);
}

} // namespace vantorel::test
