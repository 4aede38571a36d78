#pragma once

#include <string>
#include <string_view>

struct sockaddr;

namespace vantorel {

// The host of an http or https address as a host is compared: lower case,
// without a trailing dot, an IPv6 address without its brackets. Empty when
// the address is no web address with a host.
std::string AddressHost(std::string_view address);

// The site a host belongs to: its registrable domain by the public suffix
// list ("example.co.uk" for "a.example.co.uk", "example.com" for
// "www.example.com"). A host that is an IP address, or itself a public suffix
// or a name the list does not place ("localhost"), is a site of its own.
// The host as AddressHost gives it; empty for an empty host.
std::string RegistrableSite(std::string_view host);

// Whether an IP address (IPv4 or IPv6, as text, brackets allowed) is on this
// machine or a network of its own: loopback, link-local, private (10/8,
// 172.16/12, 192.168/16, fc00::/7), shared (100.64/10), "this network"
// (0/8, ::) and site-local (fec0::/10); an IPv4 address inside an IPv6 one is
// judged as IPv4. False for every other address and for text that is no address.
bool IsPrivateNetworkAddress(std::string_view address);
// The same for an address a socket is about to connect to; the text of the
// address goes to text.
bool IsPrivateNetworkAddress(const sockaddr& address, std::string& text);

// Whether a host, as written, names this machine or a private network: one
// of those addresses, "localhost" or a name under ".localhost".
bool NamesLocalHost(std::string_view host);

} // namespace vantorel
