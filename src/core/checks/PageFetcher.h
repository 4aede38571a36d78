#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/PageCheck.h"

struct curl_slist;

namespace vantorel {

class CurlMulti;

// What one fetch brought back.
struct FetchedPage {
    std::string address; // as asked for
    FetchFailure failure = FetchFailure::None;
    std::string detail;   // what went wrong, in words, when it did
    long httpStatus = 0;  // the final answer's status, 0 without one
    std::string finalUrl; // where redirects ended (for a bounded fetch refused on the way: the refused hop)
    std::string contentType; // the final answer's Content-Type header, for the page's charset
    long redirects = 0;
    std::string body;       // at most the options' maxBytes
    bool truncated = false; // the page was larger than the cap
};

// Where a bounded fetch may go. Every address it is sent to, the first and
// each redirect's, is on `site` (RegistrableSite), else the fetch ends there
// with FetchFailure::OffSite. It connects to an address on this machine or a
// private network (IsPrivateNetworkAddress: the host as written and each
// address its name resolves to) only when privateAllowed, else it ends with
// FetchFailure::Private. A bounded fetch follows its redirects itself, hop by
// hop, each hop checked before it is asked for.
struct FetchBounds {
    std::string site;
    bool privateAllowed = false;

    // The bounds of an address a list names: its own site; this machine and
    // private networks only when the address names such a host itself
    // (NamesLocalHost: 127.0.0.1, 192.168.1.20, [::1], localhost).
    static FetchBounds OfListedAddress(std::string_view address);
};

// Fetches pages on the calling thread through libcurl's multi interface, with
// the limits of PageCheckOptions: at most maxTransfers at once and maxPerHost
// to one host (name and port), pages started in the order they were added as
// far as the limits allow. Each page, fetched or failed, goes to the handler
// with the tag it was added with; the handler may add more pages (a crawl
// that follows links). A host under .invalid is refused before any lookup.
// The options' progress callback is not used here; callers count their own.
class PageFetchQueue {
public:
    using Handler = std::function<void(std::size_t tag, FetchedPage page)>;

    PageFetchQueue(const PageCheckOptions& options, Handler onPage);
    ~PageFetchQueue();
    PageFetchQueue(const PageFetchQueue&) = delete;
    PageFetchQueue& operator=(const PageFetchQueue&) = delete;

    void Add(const std::string& address, std::size_t tag, std::optional<FetchBounds> bounds = std::nullopt);
    // Called once per turn of Run's loop, at least every poll (100 ms) while
    // pages are on their way: for work that waits on time rather than on a page.
    void SetTick(std::function<void()> tick) { m_tick = std::move(tick); }
    // Fetches until nothing waits. When the options' cancel flag turns true,
    // the transfers are dropped within one poll (100 ms) and every page not
    // done goes to the handler with FetchFailure::Cancelled; false then.
    bool Run();

    // One page on its way in (the data callback reaches it).
    struct Transfer;

private:
    struct Waiting {
        std::size_t tag = 0;
        std::string address;
        std::string hostKey;
        // A bounded fetch's hop: the address it goes to, how many redirects
        // led there, and when the whole fetch must be done (set by its first start).
        std::optional<FetchBounds> bounds;
        std::string url;
        long redirects = 0;
        std::optional<std::chrono::steady_clock::time_point> deadline;
    };

    void StartWaiting();
    void Start(Waiting waiting);
    bool CollectFinished(); // whether a page was done
    void Finish(Transfer& transfer, int code);
    // The next hop of a bounded fetch that was redirected; false when the
    // fetch ends there (page then says why).
    bool Follow(Transfer& transfer, FetchedPage& page);
    void Deliver(FetchedPage page, std::size_t tag);
    void StopAll(FetchFailure failure, const std::string& detail);

    const PageCheckOptions& m_options;
    Handler m_onPage;
    std::function<void()> m_tick;
    std::deque<Waiting> m_waiting;
    std::deque<std::pair<std::size_t, FetchedPage>> m_refused; // bad addresses, handed over in the loop
    std::unique_ptr<CurlMulti> m_multi; // made by the first Run
    std::map<void*, std::unique_ptr<Transfer>> m_active;
    std::map<std::string, long> m_perHost;
    curl_slist* m_resolve = nullptr; // the options' resolve, as libcurl takes it
    // Whether libcurl goes through a proxy (the environment names one): the
    // proxy then resolves the names, and only a host written as an address
    // can be judged.
    bool m_proxied = false;
};

} // namespace vantorel
