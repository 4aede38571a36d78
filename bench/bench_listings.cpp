// The listing check of 500 sent directories, each with a listing page, on
// local servers that answer each page after 50 ms. Four servers on 127.0.0.1
// to 127.0.0.4 (all of 127/8 is loopback) let the fetcher's 8 transfers run
// at once within its limit of 2 per host. Each iteration runs, in turn, the
// submission page check over the same 500 pages (the yardstick: the same
// fetcher at the same limits) and the listing check, so both meet the same
// load. The counters give both medians, the parallel limit (500 x 50 ms / 8)
// and the ratios; peak_rss_above_idle_MiB is the listing check's peak
// resident size (VmHWM, reset before each run) above its size just before.
// ideal_parallel_median_ms is the simplest client that reaches the limit: 8
// threads with blocking libcurl handles, nothing parsed.

#include "BenchMedian.h"
#include "BenchMemory.h"
#include "listings/ListingCheck.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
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

// How many pages the servers were answering at once, at most: the
// parallelism the fetcher reached.
std::atomic<int> g_answering{0};
std::atomic<int> g_mostAnswering{0};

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
            // Threads enough for every connection the fetcher may hold open to one host.
            server->new_task_queue = [] { return new httplib::ThreadPool(16); };
            // A response's header and body go out in separate writes; without
            // this, Nagle's algorithm holds the body for the client's delayed ACK.
            server->set_tcp_nodelay(true);
            server->Get(R"(/(?:list|submit)/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
                const int now = ++g_answering;
                int most = g_mostAnswering.load();
                while (now > most && !g_mostAnswering.compare_exchange_weak(most, now)) {
                }
                // The server's answer time, part of what is measured.
                std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerDelayMs));
                --g_answering;
                // Not text/html: Debian's cpp-httplib gzips text when the client
                // accepts it (the fetcher does), in small chunked writes that wait
                // for the client's delayed ACK, some 40 ms a page on loopback. That
                // is this test server's cost, not the fetcher's; the page is parsed
                // as HTML whatever its type.
                response.set_content(ListingPage(std::stoi(request.matches[1])), "application/octet-stream");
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

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The parallel limit as this machine reaches it now: 8 threads, each with one
// blocking libcurl handle (its connection kept alive) fetching its share of
// the pages, nothing parsed. The fetcher cannot beat it.
double IdealParallelMs(const std::vector<std::string>& addresses) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&addresses, t] {
            std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION,
                             +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
            // Two threads to each host, as the fetcher's limit of 2 per host allows.
            for (std::size_t i = static_cast<std::size_t>(t); i < addresses.size(); i += 8) {
                curl_easy_setopt(curl.get(), CURLOPT_URL, addresses[i].c_str());
                curl_easy_perform(curl.get());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return MillisecondsSince(start);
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
    std::vector<std::string> addresses;
    for (const ListingTarget& target : listings) {
        addresses.push_back(target.listingAddress);
    }
    std::vector<double> listingMs, pageCheckMs, idealMs;
    long worstPeakKiB = 0;
    for (auto _ : state) {
        idealMs.push_back(IdealParallelMs(addresses));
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
    state.counters["most_pages_at_once"] = g_mostAnswering.load();
    if (!listingMs.empty()) {
        state.counters["listing_median_ms"] = Median(listingMs);
        state.counters["page_check_median_ms"] = Median(pageCheckMs);
        state.counters["listing_to_limit"] = Median(listingMs) / kParallelLimitMs;
        state.counters["listing_to_page_check"] = Median(listingMs) / Median(pageCheckMs);
        state.counters["ideal_parallel_median_ms"] = Median(idealMs);
        state.counters["listing_to_ideal"] = Median(listingMs) / Median(idealMs);
    }
}

BENCHMARK(BM_ListingCheck500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
