// Start-up of the main window on a large data folder: the program's own work
// (reading the state file, loading the database, filling both lists) against
// the first page load that follows it. Run on a display (xvfb-run -a).
#include "mainwindow/CMainDialog.h"
#include "platform/UserMessages.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int kDirectories = 10000; // VANTOREL_BENCH_DIRECTORIES overrides it
constexpr int kProfiles = 100;
constexpr int kSentPerProfile = 100;

std::string DirectoryName(int i) {
    return "Directory " + std::to_string(i);
}

void WriteDatabase(const fs::path& path) {
    std::ofstream out(path);
    out << "<?xml version='1.0'?>\n<r>\n";
    for (int i = 0; i < kDirectories; ++i) {
        out << "<directory name='" << DirectoryName(i) << "' submiturl='http://127.0.0.1:1/" << i
            << "/CAT/SUB' onsubmit='Thank you'>";
        for (const char* variable : {"CAT", "SUB"}) {
            out << "<variable name='" << variable << "'><cond category='Arts' value='arts'/>"
                << "<cond subcategory='Painting' value='painting'/><cond value='other'/></variable>";
        }
        for (int item = 0; item < 8; ++item) {
            out << "<item name='field" << item << "' index='0' type='edit' value='#url# CAT'/>";
        }
        out << "</directory>\n";
    }
    out << "</r>\n";
}

void WriteStateFile(const fs::path& path) {
    std::ofstream out(path);
    out << "Profile 0\n" << kProfiles << "\n";
    for (int p = 0; p < kProfiles; ++p) {
        out << "Profile " << p << "\nhttp://site" << p << ".example/\nTitle\nDescription\nArts\nPainting\n"
            << "keys\nme@example.org\nAnn\nLee\n"
            << kSentPerProfile << "\n";
        for (int s = 0; s < kSentPerProfile; ++s) {
            out << DirectoryName(s * (kDirectories / kSentPerProfile)) << "\n";
        }
    }
}

fs::path PrepareDataFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    const fs::path folder(pattern);
    WriteDatabase(folder / "dirdata.xml");
    WriteStateFile(folder / "sv.dat");
    return folder;
}

void PumpUntilComplete(vantorel::CMainDialog& dialog) {
    while (dialog.Browser().GetReadyState() != vantorel::CBrowserCtrl::READYSTATE_COMPLETE) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

// Manual time: the constructor, which runs the whole start-up up to the
// filled list and the start of the first navigation. The first page load
// that follows is reported beside it as a counter, in milliseconds.
void BM_StartupToFilledList(benchmark::State& state) {
    vantorel::SilentUserMessages messages;
    double pageLoadMsTotal = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto dialog = std::make_unique<vantorel::CMainDialog>(messages);
        const auto listFilled = Clock::now();
        dialog->show();
        PumpUntilComplete(*dialog);
        const auto pageLoaded = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(listFilled - start).count());
        pageLoadMsTotal += std::chrono::duration<double, std::milli>(pageLoaded - listFilled).count();
        if (dialog->DirectoryList().GetCount() != kDirectories) {
            state.SkipWithError("the list was not filled");
        }
        dialog.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    state.counters["first_page_load_ms"] = pageLoadMsTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartupToFilledList)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const char* directories = std::getenv("VANTOREL_BENCH_DIRECTORIES")) {
        kDirectories = std::max(100, std::atoi(directories));
    }
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    const fs::path folder = PrepareDataFolder();
    ::setenv("VANTOREL_DATA_DIR", folder.c_str(), 1);
    ::unsetenv("VANTOREL_START_PAGE");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
