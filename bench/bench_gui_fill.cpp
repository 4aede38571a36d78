// How long a fill takes on a 50-field form: from the moment the page has
// finished loading until the fill reports all fields set (the script runs in
// the web process, so the time includes both trips between the processes).
// Each repetition loads the page afresh and fills it once; the median of the
// repetitions is the figure. Both processes of WebKit and the painting of the
// window take part, so a busy machine shows in the figure. Needs a display:
// run it under xvfb-run -a.

#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "browser/PageDriver.h"

namespace {

constexpr int kFields = 50;

// Runs the main loop until done holds; a fill or a load that never ends stops the run.
template <typename Done> void Pump(const Done& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the page did not answer in time");
        }
        g_main_context_iteration(nullptr, TRUE);
    }
}

std::string FormPage() {
    std::string page = "<html><head><meta charset='utf-8'></head><body><form method='post' action='/sent'>";
    for (int i = 0; i < kFields; ++i) {
        const std::string name = "field" + std::to_string(i);
        page += "<p><label for='" + name + "'>Field " + std::to_string(i) + "</label>";
        page += i % 5 == 4 ? "<textarea id='" + name + "' name='" + name + "'></textarea>"
                           : "<input type='text' id='" + name + "' name='" + name + "'>";
        page += "</p>";
    }
    return page + "<button type='submit'>Send</button></form></body></html>";
}

std::string FillPlan() {
    std::string plan = "[";
    for (int i = 0; i < kFields; ++i) {
        plan += std::string(i == 0 ? "" : ",") + "{\"name\":\"field" + std::to_string(i) +
                "\",\"index\":0,\"value\":\"Value of field " + std::to_string(i) + " with \\\"quotes\\\"\"}";
    }
    return plan + "]";
}

struct Browser {
    Browser() : view(WEBKIT_WEB_VIEW(webkit_web_view_new())) {
        window.add(*Glib::wrap(GTK_WIDGET(view)));
        window.set_default_size(1024, 768);
        window.show_all();
        g_signal_connect(view, "load-changed", G_CALLBACK(&Browser::OnLoadChanged), this);
        driver = std::make_unique<vantorel::PageDriver>(view);
    }

    void Load(const std::string& html) {
        const int before = loadsFinished;
        webkit_web_view_load_html(view, html.c_str(), "http://127.0.0.1/form");
        Pump([&] { return loadsFinished > before; });
    }

    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_FINISHED) {
            ++static_cast<Browser*>(self)->loadsFinished;
        }
    }

    // A real top-level window, as the program has: the page is laid out and
    // painted at a realistic size while the fill runs.
    Gtk::Window window;
    WebKitWebView* view;
    std::unique_ptr<vantorel::PageDriver> driver;
    int loadsFinished = 0;
};

void BM_FillFiftyFields(benchmark::State& state) {
    static Browser browser;
    const std::string page = FormPage();
    const std::string plan = FillPlan();
    for (auto _ : state) {
        browser.Load(page);
        bool done = false;
        vantorel::FillResult result;
        const auto start = std::chrono::steady_clock::now();
        browser.driver->Fill(plan, [&](const vantorel::FillResult& r) {
            result = r;
            done = true;
        });
        Pump([&] { return done; });
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        if (!result.ok || result.filled != kFields || !result.hooked) {
            state.SkipWithError("the fill did not set every field");
            break;
        }
    }
}
BENCHMARK(BM_FillFiftyFields)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
