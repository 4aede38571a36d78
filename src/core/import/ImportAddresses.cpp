#include "import/ImportAddresses.h"

#include <curl/curl.h>

#include <memory>

#include "util/AsciiCase.h"

namespace vantorel {
namespace {

struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlCleanup>;

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string value(text);
    curl_free(text);
    return value;
}

// The address parsed, when it is an absolute http or https one with a host.
Url ParseWeb(std::string_view address) {
    Url url(curl_url());
    if (!url || address.find('\0') != std::string_view::npos ||
        curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    const std::optional<std::string> scheme = Part(url.get(), CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !Part(url.get(), CURLUPART_HOST)) {
        return nullptr;
    }
    return url;
}

std::string HostKey(CURLU* url) {
    std::string host = AsciiLower(Part(url, CURLUPART_HOST).value_or(""));
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    if (host.rfind("www.", 0) == 0) {
        host.erase(0, 4);
    }
    const std::optional<std::string> port = Part(url, CURLUPART_PORT);
    if (port && *port != "80" && *port != "443") {
        host += ":" + *port;
    }
    return host;
}

} // namespace

std::string DirectoryAddressKey(std::string_view address) {
    const Url url = ParseWeb(address);
    if (!url) {
        return {};
    }
    std::string path = Part(url.get(), CURLUPART_PATH).value_or("/");
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return HostKey(url.get()) + path;
}

std::string SiteKey(std::string_view address) {
    const Url url = ParseWeb(address);
    return url ? HostKey(url.get()) : std::string();
}

std::optional<std::string> ResolveLink(std::string_view pageAddress, std::string_view href) {
    Url url = ParseWeb(pageAddress);
    if (!url || href.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // Browsers drop surrounding spaces and line breaks inside an href.
    std::string cleaned;
    for (const char c : href) {
        if (c != '\n' && c != '\r' && c != '\t') {
            cleaned += c;
        }
    }
    const std::size_t first = cleaned.find_first_not_of(' ');
    const std::size_t last = cleaned.find_last_not_of(' ');
    cleaned = first == std::string::npos ? std::string() : cleaned.substr(first, last - first + 1);
    if (cleaned.empty() || cleaned.front() == '#') {
        return std::nullopt;
    }
    // A relative reference resolves against the address the handle holds.
    if (curl_url_set(url.get(), CURLUPART_URL, cleaned.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    const std::optional<std::string> scheme = Part(url.get(), CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        return std::nullopt;
    }
    return Part(url.get(), CURLUPART_URL);
}

} // namespace vantorel
