#pragma once

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <chrono>

// The main of a benchmark program that shows windows: GTK and gtkmm are set
// up once, on the display the program was given, before the first run.
inline int RunBenchmarksWithGtk(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Shows the window and runs the main loop until view has drawn its first
// frame, for at most a minute after start. Whether it was drawn.
inline bool PresentUntilDrawn(Gtk::Window& window, Gtk::Widget& view, std::chrono::steady_clock::time_point start) {
    bool drawn = false;
    auto after = view.signal_draw().connect_notify([&](const Cairo::RefPtr<Cairo::Context>&) { drawn = true; }, true);
    window.present();
    const auto deadline = start + std::chrono::seconds(60);
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    after.disconnect();
    return drawn;
}
