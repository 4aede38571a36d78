/*
 * Wraps libcurl easy and multi handles, and sets the options every web request shares. The first
 * construction of either handle type performs libcurl's global set-up once. CurlTransfer adds one
 * easy handle to its own multi handle when made and removes it when destroyed. Its Run steps the
 * transfer in slices of at most pollInterval and asks shouldStop between them. Each handle class
 * releases its libcurl handle only when one was made.
 */
#include "net/CurlHandles.h"

#include <mutex>

namespace vantorel {

namespace {

// libcurl's process-wide set-up must be done once, before handles are made on
// several threads. It is never undone: the process may update again later.
void EnsureCurlInitialised() {
    static std::once_flag once;
    // call_once makes the set-up run exactly once even when handles are first made on several
    // threads at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only web addresses: never file:, ftp: or anything else, not even through a redirect.
constexpr const char* kAllowedProtocols = "http,https";

} // namespace

bool ConfigureWebRequest(CurlEasy& easy, const WebRequestSettings& settings) {
    // The chain stops at the first option libcurl refuses and returns false; options already set
    // stay on the handle.
    bool ok = easy.Set(CURLOPT_URL, settings.url.c_str()) && easy.Set(CURLOPT_HTTPGET, 1L) &&
              easy.Set(CURLOPT_USERAGENT, settings.userAgent) &&
              // An address without a scheme is an http address, as it always was.
              easy.Set(CURLOPT_DEFAULT_PROTOCOL, "http") && easy.Set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols) &&
              easy.Set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) && easy.Set(CURLOPT_FOLLOWLOCATION, 1L) &&
              easy.Set(CURLOPT_MAXREDIRS, settings.maxRedirects) && easy.Set(CURLOPT_SSL_VERIFYPEER, 1L) &&
              easy.Set(CURLOPT_SSL_VERIFYHOST, 2L) && easy.Set(CURLOPT_NOSIGNAL, 1L) &&
              easy.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    // A CA file is set only when one is given, and only if every earlier option was accepted.
    if (ok && !settings.caFile.empty()) {
        ok = easy.Set(CURLOPT_CAINFO, settings.caFile.c_str());
    }
    return ok;
}

CurlEasy::CurlEasy() {
    EnsureCurlInitialised();
    m_handle = curl_easy_init();
    if (m_handle != nullptr) {
        // The error buffer is registered right after creation, before any option or transfer, so
        // every later failure can leave its text there.
        curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_errorBuffer);
    }
}

CurlEasy::~CurlEasy() {
    if (m_handle != nullptr) {
        curl_easy_cleanup(m_handle);
    }
}

std::string CurlEasy::ErrorText(CURLcode code) const {
    // A message left in the buffer takes precedence over the generic text for the code.
    if (m_errorBuffer[0] != '\0') {
        return m_errorBuffer;
    }
    return curl_easy_strerror(code);
}

std::string CurlEasy::EffectiveUrl() const {
    char* effective = nullptr;
    if (curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
        return effective;
    }
    return {};
}

std::string CurlEasy::ContentType() const {
    char* type = nullptr;
    if (curl_easy_getinfo(m_handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
        return type;
    }
    return {};
}

long CurlEasy::ResponseCode() const {
    long status = 0;
    // The result of curl_easy_getinfo is ignored; if it fails, status keeps its 0.
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string CurlEasy::RedirectUrl() const {
    char* target = nullptr;
    if (curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target != nullptr) {
        return target;
    }
    return {};
}

long CurlEasy::RedirectCount() const {
    long redirects = 0;
    curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_COUNT, &redirects);
    return redirects;
}

CurlMulti::CurlMulti() {
    EnsureCurlInitialised();
    m_handle = curl_multi_init();
}

CurlMulti::~CurlMulti() {
    if (m_handle != nullptr) {
        curl_multi_cleanup(m_handle);
    }
}

void CurlMulti::SetConnectionLimits(long total, long perHost) {
    // Neither setting's result is checked; a refused limit leaves libcurl's default in place.
    curl_multi_setopt(m_handle, CURLMOPT_MAX_TOTAL_CONNECTIONS, total);
    curl_multi_setopt(m_handle, CURLMOPT_MAX_HOST_CONNECTIONS, perHost);
}

bool CurlMulti::Add(CurlEasy& easy) {
    // Both handles are checked first, so a handle that failed to be made makes Add return false
    // instead of reaching libcurl.
    return m_handle != nullptr && easy && curl_multi_add_handle(m_handle, easy.Get()) == CURLM_OK;
}

void CurlMulti::Remove(CurlEasy& easy) {
    curl_multi_remove_handle(m_handle, easy.Get());
}

bool CurlMulti::Perform(int& running) {
    return curl_multi_perform(m_handle, &running) == CURLM_OK;
}

bool CurlMulti::Poll(std::chrono::milliseconds timeout) {
    return curl_multi_poll(m_handle, nullptr, 0, static_cast<int>(timeout.count()), nullptr) == CURLM_OK;
}

bool CurlMulti::NextDone(CURL*& easy, CURLcode& result) {
    int queued = 0;
    // Messages other than CURLMSG_DONE are read and dropped; the queued count is not used.
    while (CURLMsg* message = curl_multi_info_read(m_handle, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            easy = message->easy_handle;
            result = message->data.result;
            return true;
        }
    }
    return false;
}

// Members are built in declaration order, so m_multi exists before Add is called in m_added's
// initializer.
CurlTransfer::CurlTransfer(CurlEasy& easy) : m_easy(easy), m_added(m_multi.Add(easy)) {}

CurlTransfer::~CurlTransfer() {
    // The easy handle is removed only if it was added, which leaves the multi handle empty before
    // its own destructor runs.
    if (m_added) {
        m_multi.Remove(m_easy);
    }
}

CURLcode CurlTransfer::Run(const std::function<bool()>& shouldStop, std::chrono::milliseconds pollInterval) {
    if (!m_added) {
        // A failed Add is reported as CURLE_OUT_OF_MEMORY, without touching the transfer.
        return CURLE_OUT_OF_MEMORY;
    }
    // running starts at 1 so the loop is entered; Perform then sets the real count.
    int running = 1;
    while (running > 0) {
        if (!m_multi.Perform(running)) {
            return CURLE_RECV_ERROR;
        }
        // Finishing is checked before shouldStop, so a transfer that has just ended is never
        // reported as aborted.
        if (running == 0) {
            break;
        }
        if (shouldStop()) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        // Poll returns early when there is activity, so with a 100 ms interval a stop request is
        // seen within about 100 ms plus the time of one Perform.
        if (!m_multi.Poll(pollInterval)) {
            return CURLE_RECV_ERROR;
        }
    }
    CURL* done = nullptr;
    CURLcode result = CURLE_OK;
    // Only this easy handle is in the multi handle, so its DONE message carries the result. If no
    // such message is found, the result is CURLE_RECV_ERROR.
    while (m_multi.NextDone(done, result)) {
        if (done == m_easy.Get()) {
            return result;
        }
    }
    return CURLE_RECV_ERROR;
}

} // namespace vantorel
