#pragma once

#include <benchmark/benchmark.h>
#include <curl/curl.h>

// The main of a benchmark program that fetches with libcurl: libcurl is set
// up once, before any thread starts, and cleaned up after the last run.
inline int RunBenchmarksWithCurl(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
