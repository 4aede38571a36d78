#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checks/PageCheck.h"

namespace vantorel {

class CurlMulti;

// What one fetch brought back.
struct FetchedPage {
    std::string address; // as asked for
    FetchFailure failure = FetchFailure::None;
    std::string detail;   // what went wrong, in words, when it did
    long httpStatus = 0;  // the final answer's status, 0 without one
    std::string finalUrl; // where redirects ended
    std::string contentType; // the final answer's Content-Type header, for the page's charset
    long redirects = 0;
    std::string body;       // at most the options' maxBytes
    bool truncated = false; // the page was larger than the cap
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

    void Add(const std::string& address, std::size_t tag);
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
    };

    void StartWaiting();
    void Start(Waiting waiting);
    bool CollectFinished(); // whether a page was done
    void Finish(Transfer& transfer, int code);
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
};

} // namespace vantorel
