#include "checks/PageCheck.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "platform/CallbackGuard.h"
#include "update/CurlHandles.h"
#include "update/UpdateWorker.h"

namespace vantorel {
namespace {

// How long the worker waits for the network before it looks at the cancel flag again.
constexpr int kPollMs = 100;

struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) {
        return std::nullopt;
    }
    std::unique_ptr<char, CurlFree> owned(text);
    return std::string(text);
}

// The host an address goes to ("name:port"), or why it is not one to fetch.
struct AddressCheck {
    std::string hostKey;
    FetchFailure failure = FetchFailure::None;
    std::string detail;
};

AddressCheck CheckAddress(const std::string& address) {
    AddressCheck check;
    const std::string lower = AsciiLower(address);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
        check.failure = FetchFailure::Address;
        check.detail = address.empty() ? "no address" : "not an http or https address";
        return check;
    }
    std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    std::optional<std::string> host;
    std::optional<std::string> port;
    if (url && curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
        host = UrlPart(url.get(), CURLUPART_HOST);
        port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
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

// One page on its way in.
struct Transfer {
    std::size_t target = 0;
    std::string hostKey;
    std::size_t maxBytes = 0;
    std::string body;
    bool truncated = false;
    CurlEasy easy;
};

std::size_t OnPageData(char* data, std::size_t size, std::size_t count, void* context) {
    return GuardCallback("the page check's data callback", std::size_t{0}, [&] {
        auto* transfer = static_cast<Transfer*>(context);
        const std::size_t bytes = size * count;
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

void Judge(PageCheckResult& result, const FillPlan& plan, std::string_view body) {
    if (result.httpStatus >= 400) {
        result.status = PageStatus::Dead;
        result.failure = FetchFailure::Http;
        result.detail = "HTTP status " + std::to_string(result.httpStatus);
        return;
    }
    result.page = AnalysePage(body, plan);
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

class PageCheckRun {
public:
    PageCheckRun(const std::vector<PageCheckTarget>& targets, const PageCheckOptions& options)
        : m_targets(targets), m_options(options) {
        m_results.reserve(targets.size());
        for (const PageCheckTarget& target : targets) {
            PageCheckResult result;
            result.directory = target.directory;
            result.address = target.address;
            result.notes = target.notes;
            m_results.push_back(std::move(result));
        }
    }

    std::vector<PageCheckResult> Run() {
        for (std::size_t i = 0; i < m_targets.size(); ++i) {
            AddressCheck check = CheckAddress(m_targets[i].address);
            if (check.failure != FetchFailure::None) {
                Fail(i, check.failure, check.detail);
            } else {
                m_waiting.emplace_back(i, check.hostKey);
            }
        }
        m_multi.reset(curl_multi_init());
        if (!m_multi) {
            StopAll("the HTTP client could not be set up", FetchFailure::Connection);
            return std::move(m_results);
        }
        // libcurl's own limits stand behind ours, for redirects to other hosts.
        curl_multi_setopt(m_multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, m_options.maxTransfers);
        curl_multi_setopt(m_multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, m_options.maxPerHost);
        while (!m_waiting.empty() || !m_active.empty()) {
            if (Cancelled()) {
                StopAll("cancelled", FetchFailure::Cancelled);
                break;
            }
            int running = 0;
            curl_multi_perform(m_multi.get(), &running);
            CollectFinished();
            // A place freed is taken at once: the poll below returns without
            // waiting when there are new transfers to begin.
            StartWaiting();
            if (!m_active.empty()) {
                curl_multi_poll(m_multi.get(), nullptr, 0, kPollMs, nullptr);
            }
        }
        return std::move(m_results);
    }

private:
    bool Cancelled() const { return m_options.cancel != nullptr && m_options.cancel->load(); }

    // Starts waiting pages, in list order, as far as the limits allow.
    void StartWaiting() {
        for (auto it = m_waiting.begin();
             it != m_waiting.end() && static_cast<long>(m_active.size()) < m_options.maxTransfers;) {
            if (m_perHost[it->second] >= m_options.maxPerHost) {
                ++it;
                continue;
            }
            Start(it->first, it->second);
            it = m_waiting.erase(it);
        }
    }

    void Start(std::size_t target, const std::string& hostKey) {
        auto transfer = std::make_unique<Transfer>();
        transfer->target = target;
        transfer->hostKey = hostKey;
        transfer->maxBytes = m_options.maxBytes;
        CurlEasy& easy = transfer->easy;
        const WebRequestSettings request{m_targets[target].address, kUpdateUserAgent, m_options.connectTimeout,
                                         m_options.maxRedirects, m_options.caFile};
        const bool ok = easy && ConfigureWebRequest(easy, request) &&
                        easy.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.transferTimeout.count())) &&
                        easy.Set(CURLOPT_ACCEPT_ENCODING, "") && easy.Set(CURLOPT_WRITEFUNCTION, &OnPageData) &&
                        easy.Set(CURLOPT_WRITEDATA, transfer.get());
        if (!ok || curl_multi_add_handle(m_multi.get(), easy.Get()) != CURLM_OK) {
            Fail(target, FetchFailure::Connection, "the HTTP client could not be set up");
            return;
        }
        ++m_perHost[hostKey];
        m_active.emplace(easy.Get(), std::move(transfer));
    }

    void CollectFinished() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const auto found = m_active.find(message->easy_handle);
            if (found == m_active.end()) {
                continue;
            }
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            m_active.erase(found);
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(m_multi.get(), transfer->easy.Get());
            --m_perHost[transfer->hostKey];
            Finish(*transfer, code);
        }
    }

    void Finish(Transfer& transfer, CURLcode code) {
        PageCheckResult& result = m_results[transfer.target];
        CURL* easy = transfer.easy.Get();
        char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
            result.finalUrl = effective;
        }
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &result.redirects);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.httpStatus);
        result.bytes = transfer.body.size();
        result.truncated = transfer.truncated;
        if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.truncated)) {
            Judge(result, m_targets[transfer.target].plan, transfer.body);
            Done();
        } else {
            Fail(transfer.target, FailureOf(code), transfer.easy.ErrorText(code));
        }
    }

    void Fail(std::size_t target, FetchFailure failure, std::string detail) {
        PageCheckResult& result = m_results[target];
        result.status = PageStatus::Dead;
        result.failure = failure;
        result.detail = std::move(detail);
        Done();
    }

    void StopAll(const std::string& detail, FetchFailure failure) {
        for (auto& [handle, transfer] : m_active) {
            curl_multi_remove_handle(m_multi.get(), handle);
            m_results[transfer->target].failure = failure;
            m_results[transfer->target].detail = detail;
        }
        m_active.clear();
        for (const auto& waiting : m_waiting) {
            m_results[waiting.first].failure = failure;
            m_results[waiting.first].detail = detail;
        }
        m_waiting.clear();
    }

    void Done() {
        ++m_done;
        if (m_options.onProgress) {
            m_options.onProgress(m_done, m_targets.size());
        }
    }

    const std::vector<PageCheckTarget>& m_targets;
    const PageCheckOptions& m_options;
    std::vector<PageCheckResult> m_results;
    std::deque<std::pair<std::size_t, std::string>> m_waiting; // target and host key, list order
    std::unique_ptr<CURLM, MultiCleanup> m_multi;
    std::map<CURL*, std::unique_ptr<Transfer>> m_active;
    std::map<std::string, long> m_perHost;
    std::size_t m_done = 0;
};

} // namespace

std::vector<PageCheckResult> RunPageChecks(const std::vector<PageCheckTarget>& targets,
                                           const PageCheckOptions& options) {
    return PageCheckRun(targets, options).Run();
}

} // namespace vantorel
