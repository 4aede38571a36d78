// Start-up of the main window on a large data folder, to a usable window (the
// start page loaded and the directory list filled), against a bare WebKitGTK
// window showing the same start page, the two in turn within each iteration;
// the ratio is printed at the end. The program's own work (reading the state
// file and the database, filling the list) and the engine as the program sets
// it up are also measured alone, in the same iterations, so that the figures
// say which part is whose. Run on a display (xvfb-run -a).
#include "browser/PageDriver.h"
#include "directorydb/DirectoryModel.h"
#include "mainwindow/CMainDialog.h"
#include "mainwindow/DirectoryListBox.h"
#include "platform/DataFolder.h"
#include "profiles/StateFile.h"
#include "support/SilentUserMessages.h"

#include "BenchMedian.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Every start-up of each kind in this run, in seconds: the program to a
// usable window, the bare WebKitGTK window, the program's own work alone and
// the engine as the program sets it up, alone.
std::vector<double> g_programStartups;
std::vector<double> g_bareStartups;
std::vector<double> g_ownWork;
std::vector<double> g_engineAlone;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double MillisecondsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void RunPendingEvents() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The program's start-up from the constructor to a usable window: the list
// filled and the start page loaded. Beside it, when the constructor returned,
// when the list was filled and when the start page had loaded, each from the
// start, in milliseconds.
struct ProgramStartup {
    double usableSeconds = 0;
    double builtMs = 0;
    double listMs = 0;
    double pageMs = 0;
    bool listComplete = false;
};

ProgramStartup StartProgram(vantorel::test::SilentUserMessages& messages) {
    ProgramStartup startup;
    // Resolved before the clock starts, as the program does before it makes its window.
    const vantorel::DataPaths paths = vantorel::DataPaths::In(vantorel::DataFolder());
    const auto start = Clock::now();
    auto dialog = std::make_unique<vantorel::CMainDialog>(messages, paths);
    const auto built = Clock::now();
    dialog->show();
    Clock::time_point listFilled{};
    Clock::time_point pageLoaded{};
    while (listFilled == Clock::time_point{} || pageLoaded == Clock::time_point{}) {
        g_main_context_iteration(nullptr, TRUE);
        if (listFilled == Clock::time_point{} && dialog->Parts().session.DatabaseReady()) {
            listFilled = Clock::now();
        }
        if (pageLoaded == Clock::time_point{} &&
            dialog->Parts().page.Browser().GetReadyState() == vantorel::CBrowserCtrl::READYSTATE_COMPLETE) {
            pageLoaded = Clock::now();
        }
    }
    const auto usable = std::max(listFilled, pageLoaded);
    startup.usableSeconds = std::chrono::duration<double>(usable - start).count();
    startup.builtMs = MillisecondsSince(start, built);
    startup.listMs = MillisecondsSince(start, listFilled);
    startup.pageMs = MillisecondsSince(start, pageLoaded);
    startup.listComplete = dialog->Parts().list.Count() == kDirectories;
    dialog.reset();
    RunPendingEvents();
    return startup;
}

// The program's own start-up work without the engine: the state file read,
// the database read, and the list filled in a window of its own, shown and
// drawn. Seconds.
double ProgramWorkAlone(const fs::path& folder) {
    const auto start = Clock::now();
    std::string lastProfile;
    vantorel::CProfileList profiles;
    vantorel::ReadStateFile(folder / "sv.dat", lastProfile, profiles);
    const vantorel::DirectoryModel::ReadOutcome read =
        vantorel::DirectoryModel::ReadFile((folder / "dirdata.xml").string());
    std::vector<std::string> entries;
    entries.reserve(read.model->Directories().size());
    for (const vantorel::DirectoryRecord& directory : read.model->Directories()) {
        const std::string name(*read.model->Text(directory.name));
        entries.push_back(name + (profiles.IsSent(lastProfile, name) ? " [sent]" : " [not sent]"));
    }
    auto window = std::make_unique<Gtk::Window>();
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    auto* list = Gtk::manage(new vantorel::DirectoryListBox());
    list->SetTexts(entries);
    scroller->add(*list);
    window->add(*scroller);
    window->set_default_size(230, 570);
    window->show_all();
    RunPendingEvents();
    const double seconds = SecondsSince(start);
    window.reset();
    RunPendingEvents();
    return seconds;
}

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
// start page, from construction to the page loaded. Seconds.
double BareWebKitWindow() {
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
    const double seconds = SecondsSince(start);
    window.reset();
    RunPendingEvents();
    return seconds;
}

// The engine as the program sets it up (its web context and storage, the
// page driver's script world) in a window holding nothing else, showing the
// same start page: the engine's share of the program's start-up. Seconds.
double ProgramEngineAlone() {
    const auto start = Clock::now();
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1024, 768);
    auto browser = std::make_unique<vantorel::CBrowserCtrl>();
    vantorel::PageDriver driver(browser->GetWebView());
    browser->Navigate("vantorel://pages/start.html");
    window->add(browser->Widget());
    window->show_all();
    while (browser->GetReadyState() != vantorel::CBrowserCtrl::READYSTATE_COMPLETE) {
        g_main_context_iteration(nullptr, TRUE);
    }
    const double seconds = SecondsSince(start);
    window.reset();
    browser.reset();
    RunPendingEvents();
    return seconds;
}

// Each iteration starts the program's window and, in turn, the bare WebKitGTK
// window, the program's own work alone and the engine alone, so all meet the
// same load on a shared machine. Which goes first turns round from one
// iteration to the next, so none always meets what the one before it left
// behind (a web process still closing, say). The time is the program's
// start-up to a usable window; the counters give the medians of all four and
// the program's ratio to the bare window.
void BM_StartupAgainstBareWebKit(benchmark::State& state) {
    vantorel::test::SilentUserMessages messages;
    const fs::path folder = std::getenv("VANTOREL_DATA_DIR");
    std::vector<double> builtMs, listMs, pageMs;
    std::size_t turn = 0;
    for (auto _ : state) {
        ProgramStartup program;
        const std::function<void()> runs[] = {
            [&] { program = StartProgram(messages); },
            [&] { g_bareStartups.push_back(BareWebKitWindow()); },
            [&] { g_ownWork.push_back(ProgramWorkAlone(folder)); },
            [&] { g_engineAlone.push_back(ProgramEngineAlone()); },
        };
        const std::size_t count = sizeof runs / sizeof runs[0];
        for (std::size_t i = 0; i < count; ++i) {
            runs[(turn + i) % count]();
        }
        ++turn;
        if (!program.listComplete) {
            state.SkipWithError("the list was not filled");
            break;
        }
        state.SetIterationTime(program.usableSeconds);
        g_programStartups.push_back(program.usableSeconds);
        builtMs.push_back(program.builtMs);
        listMs.push_back(program.listMs);
        pageMs.push_back(program.pageMs);
    }
    if (!g_programStartups.empty()) {
        state.counters["window_built_median_ms"] = Median(builtMs);
        state.counters["list_filled_median_ms"] = Median(listMs);
        state.counters["start_page_median_ms"] = Median(pageMs);
        state.counters["program_median_ms"] = 1000 * Median(g_programStartups);
        state.counters["bare_webkit_median_ms"] = 1000 * Median(g_bareStartups);
        state.counters["program_to_bare_webkit"] = Median(g_programStartups) / Median(g_bareStartups);
        state.counters["own_work_median_ms"] = 1000 * Median(g_ownWork);
        state.counters["engine_alone_median_ms"] = 1000 * Median(g_engineAlone);
    }
}
BENCHMARK(BM_StartupAgainstBareWebKit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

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
        std::printf("start-up to a usable window (start page loaded, list filled), %d directories and %d "
                    "profiles: median %.0f ms; a bare WebKitGTK window with the same page: median %.0f ms; "
                    "ratio %.2f; the program's own work alone: median %.0f ms; the engine as the program sets it "
                    "up, alone: median %.0f ms\n",
                    kDirectories, kProfiles, 1000 * Median(g_programStartups), 1000 * Median(g_bareStartups),
                    Median(g_programStartups) / Median(g_bareStartups), 1000 * Median(g_ownWork),
                    1000 * Median(g_engineAlone));
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
