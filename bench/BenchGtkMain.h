#pragma once

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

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
