/*
 * Drives the real main window for tests: the constructor points VANTOREL_DATA_DIR at the harness's
 * folder, and Start() sets VANTOREL_START_PAGE, builds the window with that folder, the given
 * clock and wallClock, attaches a fresh SessionRecorder and pumps the main loop until the page and
 * the database are ready. The wait helpers poll the browser or the recorder's counts through
 * PumpUntil, and the state-file helpers read sv.dat in the same folder. Start() must run before
 * any helper that reaches through window.
 */
#include "support/MainWindowHarness.h"

#include "automation/DirectoryListEntry.h"
#include "profiles/StateFile.h"
#include "support/GuiTestSupport.h"
#include "support/TempDir.h"

#include <cstdlib>

namespace vantorel::test {

MainWindowHarness::MainWindowHarness(std::filesystem::path dataFolder) : m_dataFolder(std::move(dataFolder)) {
    ::setenv("VANTOREL_DATA_DIR", m_dataFolder.c_str(), 1);
}

MainWindowHarness::~MainWindowHarness() {
    window.reset();
    ::unsetenv("VANTOREL_DATA_DIR");
    ::unsetenv("VANTOREL_START_PAGE");
}

bool MainWindowHarness::Start(UserMessages& messages, const Clock& clock, const std::string& startPage) {
    ::setenv("VANTOREL_START_PAGE", startPage.c_str(), 1);
    window = std::make_unique<CMainDialog>(messages, DataPaths::In(m_dataFolder), clock, wallClock);
    // A new window: its counts start from nothing.
    recorded = SessionRecorder();
    // Attached only after the reset, so the counts the waits compare against start at zero for
    // this window.
    window->Parts().session.AddObserver(recorded);
    window->show();
    // Usable: the start page shown and the database read at start-up in.
    return WaitForAddress(startPage) && PumpUntil([&] { return window->Parts().session.DatabaseReady(); });
}

bool MainWindowHarness::WaitForAddress(const std::string& address, std::chrono::milliseconds timeout) const {
    return PumpUntil(
        [&] {
            const std::string uri = window->Parts().page.Browser().GetUri();
            const bool there = uri == address || uri.rfind(address + "?", 0) == 0;
            // A matching address alone is not enough; the page must also have finished loading.
            return there && window->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE;
        },
        timeout);
}

bool MainWindowHarness::WaitForFills(int count, std::chrono::milliseconds timeout) const {
    return PumpUntil([&] { return recorded.fills >= count; }, timeout);
}

bool MainWindowHarness::WaitForChecks(int count, std::chrono::milliseconds timeout) const {
    return PumpUntil([&] { return recorded.checks >= count; }, timeout);
}

std::optional<int> MainWindowHarness::IndexOf(const std::string& directory) const {
    // Looks the directory up in the list's texts; the size_t position is narrowed to int, and a
    // directory not found gives nullopt.
    const std::optional<std::size_t> index = FindDirectoryEntry(window->Parts().list.Texts(), directory);
    return index ? std::optional<int>(static_cast<int>(*index)) : std::nullopt;
}

void MainWindowHarness::UserSelectsEntry(int index) const {
    // A one-number path such as "2" names the third top-level row; selecting through the selection
    // object lets its change handlers run.
    window->Parts().list.get_selection()->select(Gtk::TreeModel::Path(std::to_string(index)));
}

bool MainWindowHarness::UserSelectsProfile(const std::string& name) const {
    ProfileSelector& combo = window->Parts().profileSelector;
    const int index = combo.Find(name);
    // A negative index means no profile of that name: nothing is changed and false is returned.
    if (index < 0) {
        return false;
    }
    combo.set_active(index);
    return true;
}

std::string MainWindowHarness::StateFileBytes() const {
    return ReadFileBytes(m_dataFolder / "sv.dat");
}

bool MainWindowHarness::StateFileSays(const std::string& profile, const std::string& directory) const {
    std::string lastProfile;
    CProfileList profiles;
    // A file that cannot be read gives false before the sent mark is asked for.
    return ReadStateFile(m_dataFolder / "sv.dat", lastProfile, profiles) && profiles.IsSent(profile, directory);
}

} // namespace vantorel::test
