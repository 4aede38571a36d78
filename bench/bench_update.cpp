// The database update against a local server: a database of about 50 MB
// downloaded, checked (its minisign signature, made with the demo site's key,
// included) and installed by the worker, against the same download
// made just as durable without the worker's checks: libcurl writes the bytes
// to a temporary file beside the database with fwrite (what `curl -o` does),
// which is then flushed to disk, renamed over the database, and the folder
// flushed, as the worker does. The curl program itself, followed by the same
// flush and rename, is the third. The three run in turn within each iteration,
// so all meet the same load on a shared machine; the counters give their
// medians and the worker's ratio to each. peak_rss_above_idle_MiB is the
// worker's peak resident size (VmHWM, reset before each run through
// /proc/self/clear_refs) above its resident size just before the run.

#include "demo-site/DemoUpdateKey.h"
#include "support/ProgramRun.h"
#include "support/TestHttpServer.h"
#include "update/UpdateTestSupport.h"
#include "update/UpdateWorker.h"

#include "BenchDurable.h"
#include "BenchMedian.h"
#include "BenchMemory.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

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
// writes (no copy of the body per request), with its signature beside it.
struct Site {
    std::string database;
    std::string signature;
    demo::DemoUpdateKey key;
    test::TestHttpServer server;

    Site() {
        const std::string one = test::MakeDatabase(1);
        const std::size_t perDirectory = test::MakeDatabase(2).size() - one.size();
        database = test::MakeDatabase(kDatabaseBytes / perDirectory);
        signature = key.Sign(database, demo::DemoTrustedComment("dirdata.xml"));
        server.Server().Get("/dirdata.xml.minisig", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(signature, "text/plain");
        });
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

using Milliseconds = std::chrono::duration<double, std::milli>;

// What `curl -o` does (libcurl's default write function, fwrite, into a file),
// then installed as durably as the worker installs.
double CurlDurablyMs(const std::string& url, const std::filesystem::path& temporary,
                     const std::filesystem::path& target) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + temporary.string());
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, file);
    const CURLcode code = curl_easy_perform(curl.get());
    const bool closed = std::fclose(file) == 0;
    if (code != CURLE_OK) {
        throw std::runtime_error(curl_easy_strerror(code));
    }
    if (!closed) {
        throw std::runtime_error("the download could not be written");
    }
    InstallDurably(temporary, target);
    return Milliseconds(std::chrono::steady_clock::now() - start).count();
}

// The curl program itself (its start-up counts), then the same durable install.
double CurlCommandDurablyMs(const std::string& url, const std::filesystem::path& temporary,
                            const std::filesystem::path& target) {
    const auto start = std::chrono::steady_clock::now();
    if (test::RunProgram({"curl", "-s", "-f", "-o", temporary.string(), url}).status != 0) {
        throw std::runtime_error("the curl program failed (is it installed?)");
    }
    InstallDurably(temporary, target);
    return Milliseconds(std::chrono::steady_clock::now() - start).count();
}

// Each iteration downloads the database three times, in turn: the worker, the
// libcurl baseline and the curl program, each ending with the file flushed and
// renamed into place, so all meet the same load and pay for the same
// durability. The time is the worker's; the counters give the medians of all
// three and the worker's ratio to each.
void BM_UpdateWorker(benchmark::State& state) {
    Site& site = TheSite();
    ScratchFolder folder;
    std::ofstream(folder / "dirdata.xml") << "<r/>";
    UpdateParameters parameters;
    parameters.updateUrl = site.server.Url("/dirdata.xml");
    parameters.databasePath = folder / "dirdata.xml";
    parameters.timestampPath = folder / "dirdata.timestamp";
    parameters.publicKey = site.key.PublicKeyLine();
    // The baselines install their own copy beside the worker's database.
    const std::filesystem::path baselineTarget = folder / "copy.xml";
    const std::filesystem::path baselineTemporary = folder / "copy.xml.part";
    const bool haveCurlCommand = test::RunProgram({"curl", "--version"}).status == 0;
    std::vector<double> workerMs, curlMs, curlCommandMs;
    long worstPeakKiB = 0;
    for (auto _ : state) {
        try {
            curlMs.push_back(CurlDurablyMs(parameters.updateUrl, baselineTemporary, baselineTarget));
            if (haveCurlCommand) {
                curlCommandMs.push_back(CurlCommandDurablyMs(parameters.updateUrl, baselineTemporary, baselineTarget));
            }
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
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
        state.counters["curl_durable_median_ms"] = Median(curlMs);
        state.counters["worker_to_curl_durable"] = Median(workerMs) / Median(curlMs);
        std::printf("update of %.1f MB: worker median %.1f ms; libcurl to file, flushed and renamed: median %.1f ms "
                    "(ratio %.2f)",
                    static_cast<double>(site.database.size()) / 1e6, Median(workerMs), Median(curlMs),
                    Median(workerMs) / Median(curlMs));
        if (!curlCommandMs.empty()) {
            state.counters["curl_command_durable_median_ms"] = Median(curlCommandMs);
            state.counters["worker_to_curl_command_durable"] = Median(workerMs) / Median(curlCommandMs);
            std::printf("; curl program, flushed and renamed: median %.1f ms (ratio %.2f)", Median(curlCommandMs),
                        Median(workerMs) / Median(curlCommandMs));
        }
        std::printf("; %zu runs each\n", workerMs.size());
    }
}

BENCHMARK(BM_UpdateWorker)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

} // namespace

BENCHMARK_MAIN();
