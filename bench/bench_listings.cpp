// The listing check of 500 sent directories, each with a listing page, on
// local servers that answer each page after 50 ms. Four servers on 127.0.0.1
// to 127.0.0.4 (all of 127/8 is loopback) let the fetcher's 8 transfers run
// at once within its limit of 2 per host. Each iteration runs, in turn, the
// submission page check over the same 500 pages (the yardstick: the same
// fetcher at the same limits) and the listing check, so both meet the same
// load. The counters give both medians, the parallel limit (500 x 50 ms / 8)
// and the ratios; peak_rss_above_idle_MiB is the listing check's peak
// resident size (VmHWM, reset before each run) above its size just before.

#include "BenchMedian.h"
#include "listings/ListingCheck.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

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

constexpr int kDirectories = 500;
constexpr int kHosts = 4;
constexpr int kAnswerDelayMs = 50;
constexpr double kParallelLimitMs = kDirectories * kAnswerDelayMs / 8.0;

// A listing page of a realistic size: navigation, other sites, and the site's link.
std::string ListingPage(int index) {
    std::string page = "<!DOCTYPE html><html><head><title>Listing " + std::to_string(index) +
                       "</title><link rel=\"canonical\" href=\"/list/" + std::to_string(index) + "\"></head><body>";
    for (int i = 0; i < 40; ++i) {
        page += "<a href=\"/category/" + std::to_string(i) + "\">Category " + std::to_string(i) + "</a>\n";
    }
    for (int i = 0; i < 20; ++i) {
        page += "<p><a href=\"http://site" + std::to_string(i) + ".test/\">Another site " + std::to_string(i) +
                "</a> A description of another site in the same category, a line or two long.</p>\n";
    }
    page += "<p><a href=\"http://www.example.com/\">Example</a> The site that was sent.</p></body></html>";
    return page;
}

struct Servers {
    std::vector<std::unique_ptr<httplib::Server>> servers;
    std::vector<std::thread> threads;
    std::vector<std::string> bases;

    Servers() {
        for (int host = 1; host <= kHosts; ++host) {
            auto server = std::make_unique<httplib::Server>();
            server->Get(R"(/(?:list|submit)/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
                // The server's answer time, part of what is measured.
                std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerDelayMs));
                response.set_content(ListingPage(std::stoi(request.matches[1])), "text/html");
            });
            const std::string address = "127.0.0." + std::to_string(host);
            const int port = server->bind_to_any_port(address);
            if (port <= 0) {
                throw std::runtime_error("cannot bind " + address);
            }
            bases.push_back("http://" + address + ":" + std::to_string(port));
            httplib::Server* raw = server.get();
            threads.emplace_back([raw] { raw->listen_after_bind(); });
            while (!raw->is_running()) {
                std::this_thread::yield();
            }
            servers.push_back(std::move(server));
        }
    }
    ~Servers() {
        for (auto& server : servers) {
            server->stop();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    std::string Url(int index, const char* kind) const {
        return bases[static_cast<std::size_t>(index % kHosts)] + "/" + kind + "/" + std::to_string(index);
    }
};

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

void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ListingCheck500(benchmark::State& state) {
    Servers servers;
    std::vector<ListingTarget> listings;
    std::vector<PageCheckTarget> pages;
    for (int i = 0; i < kDirectories; ++i) {
        ListingTarget target;
        target.directory = "Directory " + std::to_string(i);
        target.listingAddress = servers.Url(i, "list");
        target.submitAddress = servers.Url(i, "submit");
        listings.push_back(std::move(target));
        PageCheckTarget page;
        page.directory = "Directory " + std::to_string(i);
        page.address = servers.Url(i, "submit");
        pages.push_back(std::move(page));
    }
    std::vector<double> listingMs, pageCheckMs;
    long worstPeakKiB = 0;
    for (auto _ : state) {
        const auto pageStart = std::chrono::steady_clock::now();
        const std::vector<PageCheckResult> checked = RunPageChecks(pages, PageCheckOptions{});
        pageCheckMs.push_back(MillisecondsSince(pageStart));

        ResetPeakMemory();
        const long idle = StatusKiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const std::vector<ListingResult> results = RunListingChecks(listings, "http://www.example.com/", {});
        const double elapsed = MillisecondsSince(start);
        worstPeakKiB = std::max(worstPeakKiB, StatusKiB("VmHWM") - idle);
        const auto live = std::count_if(results.begin(), results.end(),
                                        [](const ListingResult& result) { return result.status == ListingStatus::Live; });
        if (live != kDirectories || checked.size() != pages.size()) {
            state.SkipWithError("not every listing was found live");
            break;
        }
        state.SetIterationTime(elapsed / 1000.0);
        listingMs.push_back(elapsed);
    }
    state.counters["peak_rss_above_idle_MiB"] = static_cast<double>(worstPeakKiB) / 1024.0;
    state.counters["parallel_limit_ms"] = kParallelLimitMs;
    if (!listingMs.empty()) {
        state.counters["listing_median_ms"] = Median(listingMs);
        state.counters["page_check_median_ms"] = Median(pageCheckMs);
        state.counters["listing_to_limit"] = Median(listingMs) / kParallelLimitMs;
        state.counters["listing_to_page_check"] = Median(listingMs) / Median(pageCheckMs);
    }
}

BENCHMARK(BM_ListingCheck500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
