// The submission page check of 1,000 directories whose pages each take 50 ms
// to answer, spread over eight local hosts (127.0.0.1 ... 127.0.0.8, one
// server on each), against the parallel limit: eight plain libcurl clients on
// eight threads, each fetching its share of the same pages one after the
// other, which is the best eight transfers at once can do (1,000 x 50 ms / 8
// = 6.25 s and what the servers and the loopback add). Both ask for
// compressed pages (Accept-Encoding), so the servers send both the same
// bytes. The two run in turn within each iteration, so both meet the same
// load on a shared machine; the counters give their medians and the ratio.
// peak_rss_above_idle_MiB is the check's peak resident size (VmHWM, reset
// before each run through /proc/self/clear_refs) above its resident size just
// before the run.

#include "checks/PageCheck.h"
#include "support/TestHttpServer.h"

#include "BenchCurlMain.h"
#include "BenchMedian.h"
#include "BenchMemory.h"
#include "BenchParallelFetch.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vantorel;

constexpr int kDirectories = 1000;
constexpr int kHosts = 8;
constexpr int kParallel = 8; // the check's limit of transfers at once
constexpr auto kAnswerDelay = std::chrono::milliseconds(50);

const char kFormPage[] = R"(<html><head><title>Submit your site</title></head><body>
<form action="/add" method="post"><input name="url"><input name="title">
<textarea name="description"></textarea><input name="email"><input type="submit"></form></body></html>)";

// One server on each loopback address, each answering every page after 50 ms.
struct Hosts {
    std::vector<std::unique_ptr<test::TestHttpServer>> servers;

    Hosts() {
        for (int i = 1; i <= kHosts; ++i) {
            auto server = std::make_unique<test::TestHttpServer>();
            server->Server().Get(R"(/submit/(\d+))", [](const httplib::Request&, httplib::Response& response) {
                std::this_thread::sleep_for(kAnswerDelay);
                response.set_content(kFormPage, "text/html");
            });
            server->Start("127.0.0." + std::to_string(i));
            servers.push_back(std::move(server));
        }
    }

    // Directory i's page: the hosts in turn.
    std::string Address(int i) const {
        return servers[static_cast<std::size_t>(i % kHosts)]->Url("/submit/" + std::to_string(i));
    }
};

Hosts& TheHosts() {
    static Hosts hosts;
    return hosts;
}

std::vector<PageCheckTarget> Targets(const Hosts& hosts) {
    std::vector<PageCheckTarget> targets;
    for (int i = 0; i < kDirectories; ++i) {
        PageCheckTarget target;
        target.directory = "Directory " + std::to_string(i);
        target.address = hosts.Address(i);
        target.plan = {{"url", 0, "#url#"}, {"title", 0, "#title#"}, {"description", 0, "#desc#"},
                       {"email", 0, "#email#"}};
        targets.push_back(std::move(target));
    }
    return targets;
}

// Every page of the check, the hosts in turn.
std::vector<std::string> Addresses(const Hosts& hosts) {
    std::vector<std::string> addresses;
    for (int i = 0; i < kDirectories; ++i) {
        addresses.push_back(hosts.Address(i));
    }
    return addresses;
}

void BM_PageCheck(benchmark::State& state) {
    Hosts& hosts = TheHosts();
    const std::vector<PageCheckTarget> targets = Targets(hosts);
    std::vector<double> checkSeconds, limitSeconds;
    long worstPeakKiB = 0;
    for (auto _ : state) {
        limitSeconds.push_back(ParallelFetchSeconds(Addresses(hosts), kParallel));
        ResetPeakMemory();
        const long idle = StatusKiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const std::vector<PageCheckResult> results = RunPageChecks(targets, PageCheckOptions());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        worstPeakKiB = std::max(worstPeakKiB, StatusKiB("VmHWM") - idle);
        const auto notOk = std::count_if(results.begin(), results.end(),
                                         [](const PageCheckResult& r) { return r.status != PageStatus::Ok; });
        if (results.size() != targets.size() || notOk != 0) {
            state.SkipWithError("a page was not checked as ok");
            break;
        }
        state.SetIterationTime(elapsed.count());
        checkSeconds.push_back(elapsed.count());
    }
    state.counters["directories"] = kDirectories;
    state.counters["ideal_s"] = kDirectories * 0.050 / kParallel;
    state.counters["peak_rss_above_idle_MiB"] = static_cast<double>(worstPeakKiB) / 1024.0;
    if (!checkSeconds.empty()) {
        state.counters["check_median_s"] = Median(checkSeconds);
        state.counters["parallel_limit_median_s"] = Median(limitSeconds);
        state.counters["check_to_limit"] = Median(checkSeconds) / Median(limitSeconds);
    }
}
BENCHMARK(BM_PageCheck)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithCurl(argc, argv);
}
