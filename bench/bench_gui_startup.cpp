// Start-up of the main window on a large data folder: the program's own work
// (reading the state file, loading the database, filling both lists) against
// the first page load that follows it, and the whole start-up to a usable
// window (the start page loaded) against a bare WebKitGTK window showing the
// same start page, in the same run; the ratio is printed at the end. Run on a
// display (xvfb-run -a).
#include "mainwindow/CMainDialog.h"
#include "platform/UserMessages.h"

#include "BenchMedian.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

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

// Every start-up of each kind in this run, to a loaded start page, in seconds.
std::vector<double> g_programStartups;
std::vector<double> g_bareStartups;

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
        g_programStartups.push_back(std::chrono::duration<double>(pageLoaded - start).count());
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

// Serves the program's own pages from the compiled-in resources, as the
// program's browser does.
void ServeOwnPage(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = std::string("/org/vantorel/Vantorel/") + webkit_uri_scheme_request_get_path(request);
    GBytes* bytes = g_resources_lookup_data(
        (std::string("/org/vantorel/Vantorel/pages") + webkit_uri_scheme_request_get_path(request)).c_str(),
        G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), "text/html");
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

WebKitWebContext* BareContext() {
    static WebKitWebContext* context = [] {
        WebKitWebContext* created = webkit_web_context_new();
        webkit_web_context_register_uri_scheme(created, "vantorel", ServeOwnPage, nullptr, nullptr);
        return created;
    }();
    return context;
}

// The floor: a window holding nothing but a web view, showing the same
// start page, from construction to the page loaded.
void BM_BareWebKitWindowToStartPage(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(1024, 768);
        WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(BareContext()));
        window->add(*Glib::wrap(GTK_WIDGET(view)));
        bool finished = false;
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                             if (event == WEBKIT_LOAD_FINISHED) {
                                 *static_cast<bool*>(done) = true;
                             }
                         }),
                         &finished);
        webkit_web_view_load_uri(view, "vantorel://pages/start.html");
        window->show_all();
        while (!finished) {
            g_main_context_iteration(nullptr, TRUE);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_bareStartups.push_back(seconds);
        window.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
}
BENCHMARK(BM_BareWebKitWindowToStartPage)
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
    if (!g_programStartups.empty() && !g_bareStartups.empty()) {
        std::printf("start-up to the loaded start page, %d directories and %d profiles: median %.0f ms; a bare "
                    "WebKitGTK window with the same page: median %.0f ms; ratio %.2f\n",
                    kDirectories, kProfiles, 1000 * Median(g_programStartups), 1000 * Median(g_bareStartups),
                    Median(g_programStartups) / Median(g_bareStartups));
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
