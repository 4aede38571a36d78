/*
 * Turns web addresses into comparison keys and resolves links found on pages. Every entry point
 * first goes through ParseWeb, which accepts only absolute http or https addresses that have a
 * host. HostKey builds the host part shared by DirectoryAddressKey and SiteKey. ResolveLink reuses
 * the parsed page handle so that a relative href is set against the page's address.
 */
#include "import/ImportAddresses.h"

#include "net/CurlUrl.h"
#include "util/AsciiCase.h"

namespace vantorel {
namespace {

using Url = std::optional<CurlUrl>;

// The address parsed, when it is an absolute http or https one with a host.
Url ParseWeb(std::string_view address) {
    CurlUrl url;
    if (!url.Set(address)) {
        return std::nullopt;
    }
    const std::optional<std::string> scheme = url.Get(CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !url.Get(CURLUPART_HOST)) {
        return std::nullopt;
    }
    return url;
}

std::string HostKey(const CurlUrl& url) {
    std::string host = AsciiLower(url.Get(CURLUPART_HOST).value_or(""));
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    if (host.rfind("www.", 0) == 0) {
        host.erase(0, 4);
    }
    const std::optional<std::string> port = url.Get(CURLUPART_PORT);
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
    std::string path = url->Get(CURLUPART_PATH).value_or("/");
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return HostKey(*url) + path;
}

std::string SiteKey(std::string_view address) {
    const Url url = ParseWeb(address);
    return url ? HostKey(*url) : std::string();
}

std::optional<std::string> ResolveLink(std::string_view pageAddress, std::string_view href) {
    Url url = ParseWeb(pageAddress);
    // A NUL byte anywhere in the href rejects it before any parsing.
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
    // Only spaces are trimmed here; tabs and line breaks were already removed above.
    const std::size_t first = cleaned.find_first_not_of(' ');
    const std::size_t last = cleaned.find_last_not_of(' ');
    cleaned = first == std::string::npos ? std::string() : cleaned.substr(first, last - first + 1);
    // An empty href or a fragment-only one points back at the same page, so no link is returned.
    if (cleaned.empty() || cleaned.front() == '#') {
        return std::nullopt;
    }
    // A relative reference resolves against the address the handle holds.
    if (!url->Set(cleaned)) {
        return std::nullopt;
    }
    // The scheme is checked again because the href itself may have set one, such as mailto:.
    url->Clear(CURLUPART_FRAGMENT);
    const std::optional<std::string> scheme = url->Get(CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        return std::nullopt;
    }
    return url->Get(CURLUPART_URL);
}

} // namespace vantorel
