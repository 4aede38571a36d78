#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// What makes two addresses the same directory page: the host in lower case
// without a leading "www." (with its port when it is not 80 or 443), then
// the path without a trailing slash. The scheme, the query and the fragment
// do not count. Empty when the address is not an http or https one.
std::string DirectoryAddressKey(std::string_view address);

// The host of an address in lower case without a leading "www.", with its
// port when it is not 80 or 443: links within one site share it.
std::string SiteKey(std::string_view address);

// A link's address made absolute against the page it is on; nothing when it
// is not an http or https address then (javascript:, mailto:, a bad one).
// The fragment is dropped.
std::optional<std::string> ResolveLink(std::string_view pageAddress, std::string_view href);

} // namespace vantorel
