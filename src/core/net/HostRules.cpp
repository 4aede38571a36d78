/*
 * Answers host questions with libcurl's URL parser, libpsl's suffix list and inet_pton/inet_ntop.
 * Every entry point that works on a name first lowers its case and drops one trailing dot. A name
 * that parses as an IPv4 or IPv6 address is judged by its bytes, through the IPv4 and IPv6 range
 * checks. An IPv6 address that carries an IPv4 address in its last four bytes is judged by those
 * four bytes. The suffix list is loaded on first use and then shared.
 */
#include "net/HostRules.h"

#include <arpa/inet.h>
#include <libpsl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "net/CurlUrl.h"
#include "util/AsciiCase.h"

namespace vantorel {
namespace {

// The newest public suffix list there is: the system's file when it is newer
// than the one built into libpsl. Loaded once, shared by every thread (libpsl
// only reads it).
const psl_ctx_t* SuffixList() {
    struct Free {
        void operator()(psl_ctx_t* list) const { psl_free(list); }
    };
    // The language makes a function-local static once, even when threads race to it. A null from
    // psl_latest falls back to the built-in list, which is never freed here.
    static const std::unique_ptr<psl_ctx_t, Free> latest(psl_latest(nullptr));
    return latest ? latest.get() : psl_builtin();
}

bool IsPrivateIpv4(const std::uint8_t* b) {
    return b[0] == 0 || b[0] == 10 || b[0] == 127 || (b[0] == 100 && (b[1] & 0xC0) == 64) ||
           (b[0] == 169 && b[1] == 254) || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168);
}

bool IsPrivateIpv6(const std::uint8_t* b) {
    static const std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    static const std::uint8_t kNat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
    static const std::uint8_t kZero[12] = {};
    // For an IPv4-mapped address (::ffff:a.b.c.d) or the kNat64 prefix, the last four bytes are
    // the IPv4 address and are judged as one.
    if (std::memcmp(b, kMapped, 12) == 0 || std::memcmp(b, kNat64, 12) == 0) {
        return IsPrivateIpv4(b + 12);
    }
    if (std::memcmp(b, kZero, 12) == 0) {
        // ::, ::1 (in 0.0.0.0/8) and the old IPv4-compatible form ::a.b.c.d
        return IsPrivateIpv4(b + 12);
    }
    return (b[0] & 0xFE) == 0xFC ||              // fc00::/7, unique local
           (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) || // fe80::/10, link-local
           (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0);   // fec0::/10, site-local
}

// The address as bytes: 4 for IPv4, 16 for IPv6; nothing when it is no address.
std::optional<std::array<std::uint8_t, 16>> ParseIp(std::string_view text, bool& v6) {
    std::string address(text);
    // The brackets come off first, so "[::1]" parses just as "::1" does.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    // With no '%', substr keeps the whole text, so only "fe80::1%eth0" is shortened, to "fe80::1".
    address = address.substr(0, address.find('%')); // an IPv6 zone
    std::array<std::uint8_t, 16> bytes{};
    // For AF_INET, inet_pton takes only the four-part dotted form, so text such as "127.1" is no
    // IPv4 address here. It then fails as IPv6 too, and the result is nothing.
    if (inet_pton(AF_INET, address.c_str(), bytes.data()) == 1) {
        v6 = false;
        return bytes;
    }
    if (inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1) {
        v6 = true;
        return bytes;
    }
    return std::nullopt;
}

} // namespace

std::string AddressHost(std::string_view address) {
    CurlUrl url;
    if (!url.Set(address)) {
        return {};
    }
    // A parse that fails, or any scheme other than http and https, gives an empty host.
    const std::string scheme = AsciiLower(url.Get(CURLUPART_SCHEME).value_or(""));
    if (scheme != "http" && scheme != "https") {
        return {};
    }
    std::string host = AsciiLower(url.Get(CURLUPART_HOST).value_or(""));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    return host;
}

std::string RegistrableSite(std::string_view host) {
    std::string name = AsciiLower(host);
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    bool v6 = false;
    // An IP address is returned before the suffix list is asked, so its numbers are never read as
    // labels of a name.
    if (name.empty() || ParseIp(name, v6)) {
        return name;
    }
    // The result points into name, so it is copied while name still lives. A null result (the name
    // is a public suffix itself, for example) gives the whole name.
    const char* domain = psl_registrable_domain(SuffixList(), name.c_str());
    return domain != nullptr ? std::string(domain) : name;
}

bool IsPrivateNetworkAddress(std::string_view address) {
    bool v6 = false;
    const auto bytes = ParseIp(address, v6);
    return bytes && (v6 ? IsPrivateIpv6(bytes->data()) : IsPrivateIpv4(bytes->data()));
}

bool IsPrivateNetworkAddress(const sockaddr& address, std::string& text) {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address.sa_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        // sin_addr holds the address in network order, so bytes[0] is the first dotted number.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v4.sin_addr);
        // When inet_ntop fails, text is left empty, but the verdict still stands.
        text = inet_ntop(AF_INET, &v4.sin_addr, buffer, sizeof buffer) != nullptr ? buffer : "";
        return IsPrivateIpv4(bytes);
    }
    if (address.sa_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v6.sin6_addr);
        text = inet_ntop(AF_INET6, &v6.sin6_addr, buffer, sizeof buffer) != nullptr ? buffer : "";
        return IsPrivateIpv6(bytes);
    }
    text = "an address of another kind";
    return true; // not the internet's: a Unix socket, say
}

bool NamesLocalHost(std::string_view host) {
    std::string name = AsciiLower(host);
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    constexpr std::string_view kLocal = ".localhost";
    // The dot is required: "a.localhost." becomes "a.localhost" and matches, while "mylocalhost"
    // and ".localhost" itself (not longer than kLocal) do not.
    return name == "localhost" ||
           (name.size() > kLocal.size() && name.compare(name.size() - kLocal.size(), kLocal.size(), kLocal) == 0) ||
           IsPrivateNetworkAddress(name);
}

} // namespace vantorel
