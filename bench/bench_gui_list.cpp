// The directory list at 50,000 entries: rewriting one entry after a sent mark
// (delete, insert the new text, select it, as the window does) and scrolling
// from one end to the other, each measured until the window has nothing left
// to do (layout and painting included). Run on a display (xvfb-run -a).
#include "mainwindow/DirectoryListBox.h"

#include "BenchGtkMain.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 50000;

std::string EntryText(int i, bool sent) {
    return "Directory " + std::to_string(i) + (sent ? " [sent]" : " [not sent]");
}

// Runs the main loop until nothing is pending, painting included.
void Settle() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

struct ListWindow {
    Gtk::Window window;
    Gtk::ScrolledWindow scrolled;
    vantorel::DirectoryListBox list;

    ListWindow() {
        std::vector<std::string> texts;
        texts.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            texts.push_back(EntryText(i, false));
        }
        list.SetTexts(texts);
        scrolled.add(list);
        window.add(scrolled);
        window.set_default_size(400, 600);
        window.show_all();
        Settle();
    }
};

ListWindow& Window() {
    static auto* window = new ListWindow; // lives as long as the display
    return *window;
}

void BM_RewriteEntryAfterMark(benchmark::State& state) {
    ListWindow& w = Window();
    const int position = static_cast<int>(state.range(0));
    bool sent = false;
    for (auto _ : state) {
        sent = !sent;
        const auto start = Clock::now();
        w.list.Remove(position);
        w.list.Insert(position, EntryText(position, sent));
        w.list.Select(position);
        Settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (w.list.Count() != kEntries || w.list.Selected() != position) {
            state.SkipWithError("the entry was not rewritten in place");
        }
    }
}
BENCHMARK(BM_RewriteEntryAfterMark)
    ->Arg(kEntries / 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Selecting an entry far from the current one, which scrolls the list there.
void BM_SelectAndScroll(benchmark::State& state) {
    ListWindow& w = Window();
    bool top = false;
    for (auto _ : state) {
        top = !top;
        const int position = top ? 0 : kEntries - 1;
        const auto start = Clock::now();
        w.list.Select(position);
        Settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_SelectAndScroll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithGtk(argc, argv);
}
