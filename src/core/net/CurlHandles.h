#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>

namespace vantorel {

// One libcurl easy handle with its error buffer. It stays where it was made
// (no copy, no move): libcurl keeps the address of the error buffer.
class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    // False when libcurl could not make a handle; nothing else may be used then.
    explicit operator bool() const { return m_handle != nullptr; }
    CURL* Get() const { return m_handle; }

    // Sets one option; false when libcurl refuses it (an unknown protocol name,
    // a feature this libcurl was built without).
    template <typename T> bool Set(CURLoption option, T value) {
        return curl_easy_setopt(m_handle, option, value) == CURLE_OK;
    }

    // What went wrong: libcurl's own account of the last failure when it left
    // one in the error buffer, else the generic text of the code.
    std::string ErrorText(CURLcode code) const;

    // What the last transfer ended with: the address after redirects (empty
    // when libcurl has none), the final answer's HTTP status (0 without one)
    // and how many redirects were followed.
    std::string EffectiveUrl() const;
    long ResponseCode() const;
    // The final answer's Content-Type header; empty without one.
    std::string ContentType() const;
    long RedirectCount() const;
    // Where the last answer redirects to, absolute, when the handle does not
    // follow redirects itself; empty when it does not redirect.
    std::string RedirectUrl() const;

private:
    CURL* m_handle = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

// The user agent every request of the program carries, as the program always sent it.
inline constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)";

// What every request for a web page sets in the same way: an http or https
// address only (also after redirects), certificate checks, no signals (the
// transfers run on worker threads), a bounded number of redirects and a
// time-out for the connection.
struct WebRequestSettings {
    std::string url;
    const char* userAgent = kUserAgent;
    std::chrono::milliseconds connectTimeout{15000};
    long maxRedirects = 5;
    std::string caFile; // trusted certificates for https; empty: the system's
};

// Sets those options on the handle; false when libcurl refuses one.
bool ConfigureWebRequest(CurlEasy& easy, const WebRequestSettings& settings);

// One libcurl multi handle: runs several easy handles at once on the calling
// thread. Easy handles added must be removed (or outlive it); it removes
// none itself.
class CurlMulti {
public:
    CurlMulti();
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // False when libcurl could not make a handle; nothing else may be used then.
    explicit operator bool() const { return m_handle != nullptr; }

    // libcurl's own limits on connections, in all and to one host.
    void SetConnectionLimits(long total, long perHost);
    bool Add(CurlEasy& easy);
    void Remove(CurlEasy& easy);
    // Moves the transfers on as far as they can go without waiting; running
    // gets how many are still on their way. False when libcurl failed.
    bool Perform(int& running);
    // Waits at most timeout for something to do. False when libcurl failed.
    bool Poll(std::chrono::milliseconds timeout);
    // The next transfer that is done: its easy handle and result. False when
    // no other one is done.
    bool NextDone(CURL*& easy, CURLcode& result);

private:
    CURLM* m_handle = nullptr;
};

// Drives one easy handle through a multi handle, so that the caller waits in
// short slices and can give up between them: a cancel takes effect within one
// slice even while the server sends nothing.
class CurlTransfer {
public:
    explicit CurlTransfer(CurlEasy& easy);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Runs the transfer to its end and returns its result. shouldStop is asked
    // after every slice of at most pollInterval; when it answers true the
    // transfer is dropped and the result is CURLE_ABORTED_BY_CALLBACK.
    CURLcode Run(const std::function<bool()>& shouldStop, std::chrono::milliseconds pollInterval);

private:
    CurlEasy& m_easy;
    CurlMulti m_multi;
    bool m_added = false;
};

} // namespace vantorel
