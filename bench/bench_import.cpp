// Importing a list of 1,000 directory addresses whose pages each take 50 ms
// to answer, spread over eight local hosts (127.0.0.1 ... 127.0.0.8, one
// server on each). Every other address holds its submission form itself; the
// others link to it ("Submit your site"), so the import fetches 1,500 pages
// and writes 1,000 entries to a fresh mydirdata.xml. The yardstick is the
// parallel limit: eight plain libcurl clients on eight threads fetching the
// same 1,500 pages, each its share one after the other (1,500 x 50 ms / 8 =
// 9.4 s and what the servers and the loopback add). The two run in turn within
// each iteration, so both meet the same load on a shared machine; the
// counters give their medians and the ratio. peak_rss_above_idle_MiB is the
// import's peak resident size (VmHWM, reset before each run) above its
// resident size just before the run.

#include "import/DirectoryImport.h"
#include "support/TestHttpServer.h"

#include "BenchFolder.h"
#include "BenchCurlMain.h"
#include "BenchMedian.h"
#include "BenchMemory.h"
#include "BenchParallelFetch.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vantorel;

constexpr int kAddresses = 1000;
constexpr int kHosts = 8;
constexpr int kParallel = 8; // the page check's limit of transfers at once, which the import keeps
constexpr auto kAnswerDelay = std::chrono::milliseconds(50);

const char kFormPage[] = R"(<html><head><title>Directory</title></head><body>
<form action="/add" method="post"><label>URL <input name="link_url"></label><label>Title <input name="link_title"></label>
<label>Description <textarea name="link_desc"></textarea></label><label>Your e-mail <input name="your_email"></label>
<input type="submit"></form></body></html>)";
const char kHomePage[] = R"(<html><head><title>Directory</title></head><body><h1>A directory</h1>
<p><a href="/about">About</a> <a href="/links/">Top links</a> <a href="submit">Submit your site</a></p></body></html>)";

// One server on each loopback address, each answering every page after 50 ms
// and noting every page asked for.
struct Hosts {
    std::vector<std::unique_ptr<test::TestHttpServer>> servers;
    std::mutex mutex;
    std::vector<std::string> fetched;

    Hosts() {
        for (int i = 1; i <= kHosts; ++i) {
            auto server = std::make_unique<test::TestHttpServer>();
            test::TestHttpServer* raw = server.get();
            const auto note = [this, raw](const httplib::Request& request) {
                std::lock_guard<std::mutex> lock(mutex);
                fetched.push_back(raw->Url(request.path));
            };
            server->Server().Get(R"(/site/(\d+)/)", [note](const httplib::Request& request, httplib::Response& response) {
                note(request);
                std::this_thread::sleep_for(kAnswerDelay);
                const bool linked = std::stoi(request.matches[1]) % 2 == 0;
                response.set_content(linked ? kHomePage : kFormPage, "text/html");
            });
            server->Server().Get(R"(/site/(\d+)/submit)", [note](const httplib::Request& request,
                                                                 httplib::Response& response) {
                note(request);
                std::this_thread::sleep_for(kAnswerDelay);
                response.set_content(kFormPage, "text/html");
            });
            server->Start("127.0.0." + std::to_string(i));
            servers.push_back(std::move(server));
        }
    }

    std::vector<ListedAddress> List() const {
        std::vector<ListedAddress> list;
        for (int i = 0; i < kAddresses; ++i) {
            const auto& server = servers[static_cast<std::size_t>(i % kHosts)];
            list.push_back(ListedAddress{server->Url("/site/" + std::to_string(i) + "/"), list.size() + 1});
        }
        return list;
    }
};

Hosts& TheHosts() {
    static Hosts hosts;
    return hosts;
}

void BM_ImportDirectories(benchmark::State& state) {
    Hosts& hosts = TheHosts();
    const FamilyStore families;
    std::vector<double> importSeconds, limitSeconds;
    long worstPeakKiB = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        BenchFolder folder;
        {
            std::lock_guard<std::mutex> lock(hosts.mutex);
            hosts.fetched.clear();
        }
        ResetPeakMemory();
        const long idle = StatusKiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        DirectoryImport run(hosts.List(), KnownDirectories{}, families);
        run.SetWriter(OwnDirectoryWriter(folder.Path() / "mydirdata.xml"));
        const std::vector<ImportResult> results = run.Run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        worstPeakKiB = std::max(worstPeakKiB, StatusKiB("VmHWM") - idle);
        const auto added = std::count_if(results.begin(), results.end(),
                                         [](const ImportResult& r) { return r.outcome == ImportOutcome::Added; });
        if (added != kAddresses) {
            state.SkipWithError("an address was not added");
            break;
        }
        std::vector<std::string> fetched;
        {
            std::lock_guard<std::mutex> lock(hosts.mutex);
            fetched = hosts.fetched;
        }
        pages = fetched.size();
        limitSeconds.push_back(ParallelFetchSeconds(fetched, kParallel));
        state.SetIterationTime(elapsed.count());
        importSeconds.push_back(elapsed.count());
    }
    state.counters["addresses"] = kAddresses;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["ideal_s"] = static_cast<double>(pages) * 0.050 / kParallel;
    state.counters["peak_rss_above_idle_MiB"] = static_cast<double>(worstPeakKiB) / 1024.0;
    if (!importSeconds.empty()) {
        state.counters["import_median_s"] = Median(importSeconds);
        state.counters["parallel_limit_median_s"] = Median(limitSeconds);
        state.counters["import_to_limit"] = Median(importSeconds) / Median(limitSeconds);
    }
}
BENCHMARK(BM_ImportDirectories)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithCurl(argc, argv);
}
