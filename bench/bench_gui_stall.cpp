// The longest main-loop stall of the real main window while its page keeps a
// core busy, beside the same window on a quiet page, in the same run. Each
// iteration starts a window on the demo site, chooses a directory as the user
// does, waits until its page has loaded and the window has sent its fill, then
// runs the main loop for a few seconds with a 10 ms timer beside the window's
// own and notes the longest gap between two of its ticks, less the 10 ms.
// The busy page is the demo site's looping one (its fill never comes back);
// the quiet one is its plain submission page (filled). The two run in turn in
// every iteration, so both meet the same load on a shared machine; the
// counters give both medians and their ratio. Run on a display (xvfb-run -a).

#include "automation/DirectoryListEntry.h"
#include "demo-site/DemoSite.h"
#include "demo-site/HostilePages.h"
#include "mainwindow/CMainDialog.h"
#include "support/SilentUserMessages.h"

#include "BenchFolder.h"
#include "BenchGtkMain.h"
#include "BenchMedian.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using SteadyTime = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kProbeIntervalMs = 10;
constexpr auto kMeasuredTime = std::chrono::seconds(3);

// Runs the main loop until done holds; a page that never comes stops the run.
template <typename Done> void Pump(const Done& done, const char* what) {
    const auto deadline = SteadyTime::now() + std::chrono::seconds(60);
    while (!done()) {
        if (SteadyTime::now() > deadline) {
            throw std::runtime_error(what);
        }
        g_main_context_iteration(nullptr, TRUE);
    }
}

class FillCounter : public SessionObserver {
public:
    void OnPageFilled(const FillResult&) override { ++fills; }
    int fills = 0;
};

// The demo site and a data folder with its hostile directories and one current profile.
struct Setting {
    demo::DemoSite site;
    BenchFolder folder;

    Setting() {
        site.Start();
        std::ofstream(folder.Path() / "dirdata.xml") << demo::HostileDirdataXml(site.BaseUrl());
        std::ofstream(folder.Path() / "sv.dat") << "Site\n1\nSite\nhttp://example.org/\nTitle\nDescription\n\n\n"
                                                << "keys\nme@example.org\nAnn\nLee\n0\n";
        ::setenv("VANTOREL_DATA_DIR", folder.Path().c_str(), 1);
        ::setenv("VANTOREL_START_PAGE", site.Url("/").c_str(), 1);
    }
};

Setting& TheSetting() {
    static Setting setting;
    return setting;
}

// The longest gap, less the probe's own interval, between two ticks of a
// probe timer at the window timer's priority, over the measured time.
double LongestStallMs() {
    auto last = SteadyTime::now();
    double longest = 0;
    sigc::connection probe = Glib::signal_timeout().connect(
        [&] {
            const auto now = SteadyTime::now();
            longest = std::max(longest, Milliseconds(now - last).count() - kProbeIntervalMs);
            last = now;
            return true;
        },
        kProbeIntervalMs);
    const auto end = SteadyTime::now() + kMeasuredTime;
    while (SteadyTime::now() < end) {
        g_main_context_iteration(nullptr, TRUE);
    }
    probe.disconnect();
    // The time since the last tick counts too: a loop that stopped for good
    // shows as the whole rest of the measured time.
    return std::max(longest, Milliseconds(SteadyTime::now() - last).count() - kProbeIntervalMs);
}

// A new window shows the directory's page and sends its fill; then the stall is measured.
// filledBack: whether the fill came back (the quiet page) or not (the busy page).
double StallOnDirectoryPage(const std::string& directory, bool filledBack) {
    test::SilentUserMessages messages;
    auto window = std::make_unique<CMainDialog>(messages, DataPaths::In(TheSetting().folder.Path()));
    FillCounter counter;
    window->Parts().session.AddObserver(counter);
    window->show();
    CBrowserCtrl& browser = window->Parts().page.Browser();
    Pump([&] { return browser.GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE && window->Parts().session.DatabaseReady(); },
         "the start page did not load");
    const std::optional<std::size_t> index = FindDirectoryEntry(window->Parts().list.Texts(), directory);
    if (!index) {
        throw std::runtime_error("no entry for " + directory);
    }
    window->Parts().list.get_selection()->select(Gtk::TreeModel::Path(std::to_string(*index)));
    Pump([&] { return !window->Parts().session.FillPending(); }, "the directory's page did not load");
    if (filledBack) {
        Pump([&] { return counter.fills > 0; }, "the quiet page was not filled");
    }
    const double stall = LongestStallMs();
    if (!filledBack && counter.fills > 0) {
        throw std::runtime_error("the busy page answered its fill: it was not busy");
    }
    window->Parts().session.RemoveObserver(counter);
    window.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return stall;
}

void BM_MainLoopStallWithABusyPage(benchmark::State& state) {
    TheSetting();
    std::vector<double> busy;
    std::vector<double> quiet;
    for (auto _ : state) {
        try {
            quiet.push_back(StallOnDirectoryPage(demo::kPlainDirectory, true));
            busy.push_back(StallOnDirectoryPage(demo::kLoopingDirectory, false));
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        state.SetIterationTime(busy.back() / 1000.0);
    }
    if (busy.empty()) {
        return;
    }
    state.counters["busy_median_stall_ms"] = Median(busy);
    state.counters["quiet_median_stall_ms"] = Median(quiet);
    state.counters["busy_to_quiet"] = Median(busy) / std::max(Median(quiet), 1.0);
    std::printf("longest main-loop stall over %lld s: busy page median %.1f ms, quiet page median %.1f ms "
                "(ratio %.2f, the quiet figure taken as 1 ms at least); %zu runs each\n",
                static_cast<long long>(kMeasuredTime.count()), Median(busy), Median(quiet),
                Median(busy) / std::max(Median(quiet), 1.0), busy.size());
}
BENCHMARK(BM_MainLoopStallWithABusyPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithGtk(argc, argv);
}
