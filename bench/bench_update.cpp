// The database update against a local server: a database of about 50 MB
// downloaded, checked and installed by the worker (fsync and rename
// included), against libcurl writing the same bytes to a file with fwrite,
// which is what `curl -o` does. The two run in turn within each iteration, so
// both meet the same load on a shared machine; the counters give their medians
// and the ratio. BM_CurlCommandBaseline runs the curl program itself against
// the same server. peak_rss_above_idle_MiB is the worker's peak resident size
// (VmHWM, reset before each run through /proc/self/clear_refs) above its
// resident size just before the run.

#include "support/TestHttpServer.h"
#include "update/UpdateTestSupport.h"
#include "update/UpdateWorker.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vantorel;

constexpr std::size_t kDatabaseBytes = 50u << 20;

// One server for the whole run, streaming the database from memory in 64 KiB
// writes (no copy of the body per request).
struct Site {
    std::string database;
    test::TestHttpServer server;

    Site() {
        const std::string one = test::MakeDatabase(1);
        const std::size_t perDirectory = test::MakeDatabase(2).size() - one.size();
        database = test::MakeDatabase(kDatabaseBytes / perDirectory);
        server.Server().Get("/dirdata.xml", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(database.size(), "application/xml",
                                          [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                              sink.write(database.data() + offset, std::min<size_t>(length, 65536));
                                              return true;
                                          });
        });
        server.Start();
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

// A fresh folder for one benchmark, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_path = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// A figure from /proc/self/status, in KiB.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

// Sets the peak (VmHWM) back to the current resident size.
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// What `curl -o` does: libcurl's default write function (fwrite) into a file.
double CurlToFileMs(const std::string& url, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    FILE* file = std::fopen(path.c_str(), "wb");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, file);
    const CURLcode code = curl_easy_perform(curl.get());
    std::fclose(file);
    if (code != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(code));
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each iteration downloads the database twice, in turn: once with the
// libcurl-to-file baseline and once with the worker, so both meet the same
// load on a shared machine. The time is the worker's; the counters give the
// medians of both and their ratio.
void BM_UpdateWorker(benchmark::State& state) {
    Site& site = TheSite();
    ScratchFolder folder;
    std::ofstream(folder / "dirdata.xml") << "<r/>";
    UpdateParameters parameters;
    parameters.updateUrl = site.server.Url("/dirdata.xml");
    parameters.databasePath = folder / "dirdata.xml";
    const std::string copy = (folder / "copy.xml").string();
    std::vector<double> workerMs, curlMs;
    long worstPeakKiB = 0;
    for (auto _ : state) {
        curlMs.push_back(CurlToFileMs(parameters.updateUrl, copy));
        ResetPeakMemory();
        const long idle = StatusKiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const UpdateOutcome report = RunUpdate(parameters);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        worstPeakKiB = std::max(worstPeakKiB, StatusKiB("VmHWM") - idle);
        if (report.result != UpdateOutcome::Installed) {
            state.SkipWithError(report.detail.c_str());
            break;
        }
        state.SetIterationTime(elapsed.count());
        workerMs.push_back(elapsed.count() * 1000.0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.database.size()));
    state.counters["database_MB"] = static_cast<double>(site.database.size()) / 1e6;
    state.counters["peak_rss_above_idle_MiB"] = static_cast<double>(worstPeakKiB) / 1024.0;
    if (!workerMs.empty()) {
        state.counters["worker_median_ms"] = Median(workerMs);
        state.counters["curl_median_ms"] = Median(curlMs);
        state.counters["worker_to_curl"] = Median(workerMs) / Median(curlMs);
    }
}

// The curl program itself, started for every download (its start-up counts).
void BM_CurlCommandBaseline(benchmark::State& state) {
    Site& site = TheSite();
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        state.SkipWithError("no curl program");
        return;
    }
    ScratchFolder folder;
    const std::string command =
        "curl -s -o '" + (folder / "copy.xml").string() + "' '" + site.server.Url("/dirdata.xml") + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.database.size()));
}

BENCHMARK(BM_CurlCommandBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK(BM_UpdateWorker)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

} // namespace

BENCHMARK_MAIN();
