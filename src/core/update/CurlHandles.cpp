/*
 * Wraps libcurl. CurlEasy owns an easy handle whose error buffer holds libcurl's detailed message,
 * and ConfigureWebRequest turns it into a GET limited to http and https. CurlTransfer puts that
 * handle in a multi handle of its own and drives it in Run, polling so that the caller's stop
 * check is consulted between waits. The process-wide libcurl set-up runs once, when the first
 * CurlEasy is built.
 */
#include "update/CurlHandles.h"

#include <mutex>

namespace vantorel {

namespace {

// libcurl's process-wide set-up must be done once, before handles are made on
// several threads. It is never undone: the process may update again later.
void EnsureCurlInitialised() {
    // call_once makes concurrent first constructions on several threads wait for a single
    // curl_global_init.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only web addresses: never file:, ftp: or anything else, not even through a redirect.
constexpr const char* kAllowedProtocols = "http,https";

} // namespace

// The && chain stops at the first option libcurl refuses, and the function then returns false
// without setting the rest.
bool ConfigureWebRequest(CurlEasy& easy, const WebRequestSettings& settings) {
    bool ok = easy.Set(CURLOPT_URL, settings.url.c_str()) && easy.Set(CURLOPT_HTTPGET, 1L) &&
              easy.Set(CURLOPT_USERAGENT, settings.userAgent) &&
              // An address without a scheme is an http address, as it always was.
              easy.Set(CURLOPT_DEFAULT_PROTOCOL, "http") && easy.Set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols) &&
              easy.Set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) && easy.Set(CURLOPT_FOLLOWLOCATION, 1L) &&
              easy.Set(CURLOPT_MAXREDIRS, settings.maxRedirects) && easy.Set(CURLOPT_SSL_VERIFYPEER, 1L) &&
              easy.Set(CURLOPT_SSL_VERIFYHOST, 2L) && easy.Set(CURLOPT_NOSIGNAL, 1L) &&
              easy.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    // With no caFile, libcurl keeps its default certificate store.
    if (ok && !settings.caFile.empty()) {
        ok = easy.Set(CURLOPT_CAINFO, settings.caFile.c_str());
    }
    return ok;
}

CurlEasy::CurlEasy() {
    EnsureCurlInitialised();
    m_handle = curl_easy_init();
    if (m_handle != nullptr) {
        // Once set, libcurl writes its detailed message for a failed transfer into this buffer,
        // which ErrorText reads.
        curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_errorBuffer);
    }
}

CurlEasy::~CurlEasy() {
    if (m_handle != nullptr) {
        curl_easy_cleanup(m_handle);
    }
}

// Prefers libcurl's detailed message and falls back to the generic text for the code when the
// buffer is empty.
std::string CurlEasy::ErrorText(CURLcode code) const {
    if (m_errorBuffer[0] != '\0') {
        return m_errorBuffer;
    }
    return curl_easy_strerror(code);
}

CurlTransfer::CurlTransfer(CurlEasy& easy) : m_easy(easy) {
    m_multi = curl_multi_init();
    // m_added stays false when either handle is missing or adding fails, and Run then reports
    // CURLE_OUT_OF_MEMORY.
    if (m_multi != nullptr && easy) {
        m_added = curl_multi_add_handle(m_multi, easy.Get()) == CURLM_OK;
    }
}

CurlTransfer::~CurlTransfer() {
    // The easy handle is removed before the multi handle is cleaned up, because the easy handle
    // belongs to the caller and outlives this transfer.
    if (m_added) {
        curl_multi_remove_handle(m_multi, m_easy.Get());
    }
    if (m_multi != nullptr) {
        curl_multi_cleanup(m_multi);
    }
}

CURLcode CurlTransfer::Run(const std::function<bool()>& shouldStop, std::chrono::milliseconds pollInterval) {
    if (!m_added) {
        return CURLE_OUT_OF_MEMORY;
    }
    const int waitMs = static_cast<int>(pollInterval.count());
    // Starting at 1 makes the loop run curl_multi_perform at least once.
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            return CURLE_RECV_ERROR;
        }
        if (running == 0) {
            break;
        }
        // The stop check runs after each perform, so a stop takes effect within about one poll
        // interval. The poll returns sooner when there is socket activity.
        if (shouldStop()) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            return CURLE_RECV_ERROR;
        }
    }
    int queued = 0;
    // The result comes from the completion message for this transfer's easy handle. When there is
    // none, the transfer counts as a receive error.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.Get()) {
            return message->data.result;
        }
    }
    return CURLE_RECV_ERROR;
}

} // namespace vantorel
