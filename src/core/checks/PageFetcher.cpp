/*
 * Fetches many pages through libcurl's multi interface on the calling thread and judges each one
 * for the page check. Add checks an address and queues it either as waiting or, when it is
 * refused, as an already failed page. Run then loops until nothing is refused, waiting or active.
 * Each round it delivers refused pages, starts waiting ones within the overall and per-host
 * limits, drives the transfers, collects the finished ones and polls. A bounded fetch turns off
 * libcurl's own redirects: Follow checks each hop and queues it again, and a socket callback
 * refuses private addresses.
 */
#include "checks/PageFetcher.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include <sys/socket.h>

#include "net/CurlHandles.h"
#include "net/CurlUrl.h"
#include "net/HostRules.h"
#include "platform/CallbackGuard.h"

namespace vantorel {
namespace {

// How long the worker waits for the network before it looks at the cancel flag again.
constexpr std::chrono::milliseconds kPoll{100};

// The host an address goes to ("name:port"), or why it is not one to fetch.
struct AddressCheck {
    std::string hostKey;
    FetchFailure failure = FetchFailure::None;
    std::string detail;
};

AddressCheck CheckAddress(const std::string& address) {
    AddressCheck check;
    const std::string lower = AsciiLower(address);
    // The scheme test ignores case and runs before any parsing, so an empty address reads "no
    // address" and an ftp address is refused without reaching libcurl's parser.
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
        check.failure = FetchFailure::Address;
        check.detail = address.empty() ? "no address" : "not an http or https address";
        return check;
    }
    CurlUrl url;
    std::optional<std::string> host;
    std::optional<std::string> port;
    if (url.Set(address)) {
        host = url.Get(CURLUPART_HOST);
        port = url.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    }
    if (!host || !port) {
        check.failure = FetchFailure::Address;
        check.detail = "not a valid address";
        return check;
    }
    std::string name = AsciiLower(*host);
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    // Names under .invalid never resolve (RFC 6761); they are refused here so
    // that no lookup leaves the machine for them.
    if (name == "invalid" || (name.size() > 8 && name.compare(name.size() - 8, 8, ".invalid") == 0)) {
        check.failure = FetchFailure::Dns;
        check.detail = "the host " + *host + " does not resolve (a reserved .invalid name)";
        return check;
    }
    check.hostKey = name + ":" + *port;
    return check;
}

// Why a bounded fetch may not go to this address (a hop's), or nothing: the
// failure, and where the address is ("on another site than example.com").
std::optional<std::pair<FetchFailure, std::string>> RefuseHop(const FetchBounds& bounds, const std::string& url) {
    // The private-network test comes first, so a private host on another site is reported as
    // Private, not as OffSite.
    const std::string host = AddressHost(url);
    if (!bounds.privateAllowed && IsPrivateNetworkAddress(host)) {
        return std::make_pair(FetchFailure::Private, std::string("on this machine or a private network"));
    }
    if (RegistrableSite(host) != bounds.site) {
        return std::make_pair(FetchFailure::OffSite, "on another site than " + bounds.site);
    }
    return std::nullopt;
}

// Whether libcurl takes a proxy from the environment (the variables it reads).
bool ProxyInEnvironment() {
    // A proxy variable that is set turns off address judging in Start: libcurl then connects to
    // the proxy, not to the page's host.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// Any code not listed here, such as a refused or cut connection or a receive error, counts as
// Connection.
FetchFailure FailureOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FetchFailure::Dns;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchFailure::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return FetchFailure::Redirects;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return FetchFailure::Tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return FetchFailure::Address;
    default:
        return FetchFailure::Connection;
    }
}

std::size_t OnPageData(char* data, std::size_t size, std::size_t count, void* context);

void Judge(PageCheckResult& result, const FillPlan& plan, std::string_view body) {
    // An error status ends the judgement before the body is analysed, so such a result has no page
    // analysis and fails as Http.
    if (result.httpStatus >= 400) {
        result.status = PageStatus::Dead;
        result.failure = FetchFailure::Http;
        result.detail = "HTTP status " + std::to_string(result.httpStatus);
        return;
    }
    result.page = AnalysePage(body, plan);
    // A parked sign makes the page dead even when it has a form. Missing items are looked at only
    // when there is a form.
    if (!result.page.parkedSign.empty()) {
        result.status = PageStatus::Dead;
        result.detail = "a parked or closed domain (\"" + result.page.parkedSign + "\")";
    } else if (!result.page.hasForm) {
        result.status = PageStatus::NoForm;
    } else if (!result.MissingItems().empty()) {
        result.status = PageStatus::FieldsMissing;
    } else {
        result.status = PageStatus::Ok;
    }
}

} // namespace

// One page on its way in.
struct PageFetchQueue::Transfer {
    std::size_t tag = 0;
    std::string address;
    std::string hostKey;
    std::size_t maxBytes = 0;
    std::string body;
    bool truncated = false;
    // A bounded fetch's hop (see Waiting), whether the addresses its host
    // resolves to are judged, and the address refused when one was.
    std::optional<FetchBounds> bounds;
    // The hop now being fetched. address stays the listed address, and the result reports that
    // one.
    std::string url;
    // For a bounded fetch, the redirects Follow has taken so far; unbounded fetches use libcurl's
    // own count.
    long redirects = 0;
    // One deadline for every hop of a bounded fetch, set when its first hop starts.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool judgeAddresses = false;
    std::string refusedAddress;
    CurlEasy easy;
};

namespace {

std::size_t OnPageData(char* data, std::size_t size, std::size_t count, void* context) {
    return GuardCallback("the page check's data callback", std::size_t{0}, [&] {
        auto* transfer = static_cast<PageFetchQueue::Transfer*>(context);
        const std::size_t bytes = size * count;
        // body never grows past maxBytes, so room cannot underflow. With maxBytes 2,097,152, a
        // body of 2,097,000 and a chunk of 16,384 bytes, room is 152: those 152 bytes are kept and
        // the transfer ends.
        const std::size_t room = transfer->maxBytes - transfer->body.size();
        if (bytes > room) {
            // The start of a page tells whether its form is there; the rest is
            // not read. Taking fewer bytes than given ends the transfer.
            transfer->body.append(data, room);
            transfer->truncated = true;
            return std::size_t{0};
        }
        transfer->body.append(data, bytes);
        return bytes;
    });
}

// A bounded fetch's connections: an address on this machine or a private
// network is refused before any packet goes there, unless the bounds allow it.
curl_socket_t OpenBoundedSocket(void* context, curlsocktype purpose, curl_sockaddr* address) {
    return GuardCallback("the page check's socket callback", CURL_SOCKET_BAD, [&] {
        auto* transfer = static_cast<PageFetchQueue::Transfer*>(context);
        std::string text;
        // Only connections for the transfer itself (CURLSOCKTYPE_IPCXN) are judged. A refused
        // address is kept as text for Finish's detail, and libcurl may still reach the name
        // through another of its addresses.
        if (purpose == CURLSOCKTYPE_IPCXN && transfer->judgeAddresses &&
            IsPrivateNetworkAddress(address->addr, text)) {
            transfer->refusedAddress = text;
            return CURL_SOCKET_BAD;
        }
        return static_cast<curl_socket_t>(
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol));
    });
}

} // namespace

FetchBounds FetchBounds::OfListedAddress(std::string_view address) {
    // The bounds hold the registrable site of the listed address's host, and whether that host
    // names this machine.
    const std::string host = AddressHost(address);
    return FetchBounds{RegistrableSite(host), NamesLocalHost(host)};
}

PageFetchQueue::PageFetchQueue(const PageCheckOptions& options, Handler onPage)
    : m_options(options), m_onPage(std::move(onPage)), m_proxied(ProxyInEnvironment()) {
    // The resolve list is built once and every transfer shares it through CURLOPT_RESOLVE. It is
    // freed only in the destructor, after the handles are gone.
    for (const std::string& entry : m_options.resolve) {
        m_resolve = curl_slist_append(m_resolve, entry.c_str());
    }
}

PageFetchQueue::~PageFetchQueue() {
    // Each handle is taken out of the multi handle before m_active is cleared, which destroys the
    // transfers and their handles. m_active can hold transfers only after Run has created m_multi.
    for (auto& [handle, transfer] : m_active) {
        m_multi->Remove(transfer->easy);
    }
    m_active.clear();
    curl_slist_free_all(m_resolve);
}

void PageFetchQueue::Add(const std::string& address, std::size_t tag, std::optional<FetchBounds> bounds) {
    // A refused address is queued here, not delivered, so the handler is only ever called from
    // inside Run.
    AddressCheck check = CheckAddress(address);
    std::optional<std::pair<FetchFailure, std::string>> refused;
    if (check.failure != FetchFailure::None) {
        refused.emplace(check.failure, std::move(check.detail));
    } else if (bounds) {
        refused = RefuseHop(*bounds, address);
        if (refused) {
            // The detail names the address, for example "<address> is on another site than
            // <site>".
            refused->second = address + " is " + refused->second;
        }
    }
    if (refused) {
        FetchedPage page;
        page.address = address;
        page.failure = refused->first;
        page.detail = std::move(refused->second);
        m_refused.emplace_back(tag, std::move(page));
        return;
    }
    // The first hop's url is the address itself, with no redirects yet and no deadline until it
    // starts.
    m_waiting.push_back(Waiting{tag, address, std::move(check.hostKey), std::move(bounds), address, 0, std::nullopt});
}

bool PageFetchQueue::Run() {
    // The multi handle is made on the first Run. When it cannot be made, every queued page is
    // delivered as a Connection failure, and Run returns true as if it had finished.
    if (!m_multi) {
        m_multi = std::make_unique<CurlMulti>();
        if (!*m_multi) {
            m_multi.reset();
            StopAll(FetchFailure::Connection, "the HTTP client could not be set up");
            return true;
        }
        // libcurl's own limits stand behind ours, for redirects to other hosts.
        m_multi->SetConnectionLimits(m_options.maxTransfers, m_options.maxPerHost);
    }
    while (!m_refused.empty() || !m_waiting.empty() || !m_active.empty()) {
        // Checked at the start of each round, so a cancel takes effect after about one poll of
        // kPoll; Run then returns false, and returns true otherwise.
        if (m_options.cancel != nullptr && m_options.cancel->load()) {
            StopAll(FetchFailure::Cancelled, "cancelled");
            return false;
        }
        // Refused pages are delivered first in each round, including hops that Start failed to set
        // up in the round before.
        while (!m_refused.empty()) {
            auto refused = std::move(m_refused.front());
            m_refused.pop_front();
            Deliver(std::move(refused.second), refused.first);
        }
        StartWaiting();
        int running = 0;
        m_multi->Perform(running);
        // A page done frees a slot: the next one starts at once, not after
        // the poll below has waited for the others.
        if (CollectFinished() && (!m_waiting.empty() || !m_refused.empty())) {
            continue;
        }
        // With no active transfer there is nothing to wait for, so the loop goes round at once.
        if (!m_active.empty()) {
            m_multi->Poll(kPoll);
        }
        if (m_tick) {
            m_tick();
        }
    }
    return true;
}

void PageFetchQueue::StartWaiting() {
    // Waiting pages start in queue order until maxTransfers are active. A page whose host already
    // has maxPerHost transfers is skipped and keeps its place: with maxPerHost 2 and waiting pages
    // a, a, a, b, the third a waits and b starts.
    for (auto it = m_waiting.begin();
         it != m_waiting.end() && static_cast<long>(m_active.size()) < m_options.maxTransfers;) {
        if (m_perHost[it->hostKey] >= m_options.maxPerHost) {
            ++it;
            continue;
        }
        Waiting waiting = std::move(*it);
        it = m_waiting.erase(it);
        Start(std::move(waiting));
    }
}

void PageFetchQueue::Start(Waiting waiting) {
    auto transfer = std::make_unique<Transfer>();
    transfer->tag = waiting.tag;
    transfer->address = waiting.address;
    transfer->hostKey = waiting.hostKey;
    transfer->maxBytes = m_options.maxBytes;
    transfer->url = waiting.url;
    transfer->redirects = waiting.redirects;
    transfer->bounds = waiting.bounds;
    auto timeout = m_options.transferTimeout;
    if (transfer->bounds) {
        const auto now = std::chrono::steady_clock::now();
        // Each later hop keeps the first hop's deadline, and its libcurl timeout is what remains
        // of it, at least 1 ms because 0 would mean no timeout. With a 30,000 ms budget and a hop
        // that starts 12,000 ms in, the hop gets 18,000 ms.
        transfer->deadline = waiting.deadline.value_or(now + m_options.transferTimeout);
        timeout = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*transfer->deadline - now),
                           std::chrono::milliseconds(1));
        const std::string host = AddressHost(transfer->url);
        // Addresses are judged only when private ones are not allowed, no proxy is set, and the
        // host is not in the options' public list.
        transfer->judgeAddresses =
            !transfer->bounds->privateAllowed && !m_proxied &&
            std::find(m_options.publicHosts.begin(), m_options.publicHosts.end(), host) == m_options.publicHosts.end();
    }
    CurlEasy& easy = transfer->easy;
    const WebRequestSettings request{transfer->url, kUserAgent, m_options.connectTimeout, m_options.maxRedirects,
                                     m_options.caFile};
    // An empty CURLOPT_ACCEPT_ENCODING accepts every encoding libcurl can decode, so maxBytes
    // counts decoded bytes.
    bool ok = easy && ConfigureWebRequest(easy, request) &&
              easy.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count())) &&
              easy.Set(CURLOPT_ACCEPT_ENCODING, "") && easy.Set(CURLOPT_WRITEFUNCTION, &OnPageData) &&
              easy.Set(CURLOPT_WRITEDATA, transfer.get()) && (m_resolve == nullptr || easy.Set(CURLOPT_RESOLVE, m_resolve));
    if (ok && transfer->bounds) {
        // Each hop is checked before it is asked for (Follow), and each
        // address a name resolves to before a connection is opened.
        ok = easy.Set(CURLOPT_FOLLOWLOCATION, 0L) && easy.Set(CURLOPT_OPENSOCKETFUNCTION, &OpenBoundedSocket) &&
             easy.Set(CURLOPT_OPENSOCKETDATA, transfer.get());
    }
    // A transfer that cannot be set up becomes a Connection failure, queued as refused under the
    // listed address. It takes no host slot.
    if (!ok || !m_multi->Add(easy)) {
        FetchedPage page;
        page.address = waiting.address;
        page.failure = FetchFailure::Connection;
        page.detail = "the HTTP client could not be set up";
        m_refused.emplace_back(waiting.tag, std::move(page));
        return;
    }
    // The per-host count goes up only once the handle is in the multi handle, which matches the
    // decrease in CollectFinished.
    ++m_perHost[transfer->hostKey];
    m_active.emplace(easy.Get(), std::move(transfer));
}

bool PageFetchQueue::CollectFinished() {
    bool finished = false;
    CURL* done = nullptr;
    CURLcode code = CURLE_OK;
    while (m_multi->NextDone(done, code)) {
        const auto found = m_active.find(done);
        if (found == m_active.end()) {
            continue;
        }
        // The transfer is moved out before Finish, so Finish can queue the next hop. The easy
        // handle is destroyed when this pass of the loop ends.
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        m_active.erase(found);
        m_multi->Remove(transfer->easy);
        --m_perHost[transfer->hostKey];
        Finish(*transfer, code);
        finished = true;
    }
    return finished;
}

void PageFetchQueue::Finish(Transfer& transfer, int result) {
    const auto code = static_cast<CURLcode>(result);
    FetchedPage page;
    page.address = transfer.address;
    page.finalUrl = transfer.easy.EffectiveUrl();
    // A bounded fetch follows nothing through libcurl, so its count comes from the hops Follow
    // made.
    page.redirects = transfer.bounds ? transfer.redirects : transfer.easy.RedirectCount();
    page.httpStatus = transfer.easy.ResponseCode();
    page.contentType = transfer.easy.ContentType();
    page.truncated = transfer.truncated;
    // A refused address ends the fetch, unless another address of the name served it.
    if (transfer.bounds && !transfer.refusedAddress.empty() && code != CURLE_OK) {
        page.failure = FetchFailure::Private;
        page.detail = (transfer.redirects > 0 ? "redirected to " + transfer.url + ": " : std::string()) +
                      AddressHost(transfer.url) + " is at " + transfer.refusedAddress +
                      ", on this machine or a private network";
    } else if (transfer.bounds && code == CURLE_OK && page.httpStatus >= 300 && page.httpStatus < 400 &&
               Follow(transfer, page)) {
        // Follow has queued the next hop, and nothing is delivered until the last hop ends.
        return;
    } else if (page.failure != FetchFailure::None) {
        // Follow said why the fetch ends at the redirect.
    } else if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.truncated)) {
        // A truncated page ends with CURLE_WRITE_ERROR because OnPageData took fewer bytes than it
        // was given. It still counts as fetched, with the bytes read so far.
        page.body = std::move(transfer.body);
    } else {
        // Other failures still pass on whatever body arrived, so the result's bytes count shows
        // it.
        page.failure = FailureOf(code);
        page.detail = transfer.easy.ErrorText(code);
        page.body = std::move(transfer.body);
    }
    Deliver(std::move(page), transfer.tag);
}

bool PageFetchQueue::Follow(Transfer& transfer, FetchedPage& page) {
    const std::string target = transfer.easy.RedirectUrl();
    if (target.empty()) {
        return false; // a redirect status without a place to go: the answer as it is
    }
    page.finalUrl = target;
    // The checks run in order: hop count, address, site and private network, then the shared
    // deadline. With maxRedirects 5, a sixth redirect makes the count 6, and it fails as
    // Redirects.
    page.redirects = transfer.redirects + 1;
    if (page.redirects > m_options.maxRedirects) {
        page.failure = FetchFailure::Redirects;
        page.detail = "more than " + std::to_string(m_options.maxRedirects) + " redirects";
        return false;
    }
    AddressCheck check = CheckAddress(target);
    if (check.failure != FetchFailure::None) {
        page.failure = check.failure;
        page.detail = "redirected to " + target + ": " + check.detail;
        return false;
    }
    if (const auto refused = RefuseHop(*transfer.bounds, target)) {
        page.failure = refused->first;
        page.detail = "redirected to " + target + ", " + refused->second;
        return false;
    }
    if (std::chrono::steady_clock::now() >= *transfer.deadline) {
        page.failure = FetchFailure::Timeout;
        page.detail = "no answer within " + std::to_string(m_options.transferTimeout.count()) +
                      " ms, redirects included";
        return false;
    }
    // The next hop goes first among the waiting, within the same limits.
    m_waiting.push_front(Waiting{transfer.tag, transfer.address, std::move(check.hostKey), transfer.bounds, target,
                                 page.redirects, transfer.deadline});
    return true;
}

void PageFetchQueue::Deliver(FetchedPage page, std::size_t tag) {
    if (m_onPage) {
        m_onPage(tag, std::move(page));
    }
}

void PageFetchQueue::StopAll(FetchFailure failure, const std::string& detail) {
    // Pages are gathered first and delivered only once every queue is empty. Pages already refused
    // also take the stop's failure and detail in place of their own.
    std::vector<std::pair<std::size_t, FetchedPage>> stopped;
    for (auto& [handle, transfer] : m_active) {
        m_multi->Remove(transfer->easy);
        FetchedPage page;
        page.address = transfer->address;
        stopped.emplace_back(transfer->tag, std::move(page));
    }
    m_active.clear();
    for (auto& waiting : m_waiting) {
        FetchedPage page;
        page.address = waiting.address;
        stopped.emplace_back(waiting.tag, std::move(page));
    }
    m_waiting.clear();
    for (auto& refused : m_refused) {
        stopped.push_back(std::move(refused));
    }
    m_refused.clear();
    for (auto& [tag, page] : stopped) {
        page.failure = failure;
        page.detail = detail;
        Deliver(std::move(page), tag);
    }
}

std::vector<PageCheckResult> RunPageChecks(const std::vector<PageCheckTarget>& targets,
                                           const PageCheckOptions& options) {
    std::vector<PageCheckResult> results;
    // One result is made per target, in target order, before anything is fetched, so the handler
    // can fill results by index in whatever order pages finish; the tag given to Add is that
    // index.
    results.reserve(targets.size());
    for (const PageCheckTarget& target : targets) {
        PageCheckResult result;
        result.directory = target.directory;
        result.address = target.address;
        result.notes = target.notes;
        results.push_back(std::move(result));
    }
    std::size_t done = 0;
    PageFetchQueue queue(options, [&](std::size_t index, FetchedPage page) {
        PageCheckResult& result = results[index];
        result.finalUrl = std::move(page.finalUrl);
        result.redirects = page.redirects;
        result.httpStatus = page.httpStatus;
        result.bytes = page.body.size();
        result.truncated = page.truncated;
        if (page.failure == FetchFailure::None) {
            Judge(result, targets[index].plan, page.body);
        } else {
            result.status = PageStatus::Dead;
            result.failure = page.failure;
            result.detail = std::move(page.detail);
        }
        // A cancelled check stops counting: the directories left were not checked.
        if (page.failure != FetchFailure::Cancelled) {
            ++done;
            if (options.onProgress) {
                options.onProgress(done, targets.size());
            }
        }
    });
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Every target is queued before Run, so one pass fetches them all. Run's result is not
        // used: after a cancel, each directory not done already carries Cancelled.
        queue.Add(targets[i].address, i);
    }
    queue.Run();
    return results;
}

} // namespace vantorel
