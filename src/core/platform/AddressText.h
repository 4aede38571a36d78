#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// An address as the browser engine can take it: every byte that is not part
// of well-formed UTF-8 (a Latin-1 letter written raw by an old script, a zero
// byte) becomes its %XX escape, the form such a byte travels in on the wire.
// Everything else, percent-escapes included, is left as it is.
std::string EscapeBytesOutsideUtf8(std::string_view address);

// Whether the address is a "javascript:" one, read as a browser reads a
// scheme: leading spaces and control characters skipped, tabs and line breaks
// ignored, letter case ignored.
bool IsScriptAddress(std::string_view address);

// Whether the address is an absolute http or https one (scheme letters in any
// case) with a host: the only kind handed to the desktop's web browser.
bool IsWebAddress(std::string_view address);

// The host of an http or https address, without user name or port ("" for any
// other address).
std::string WebAddressHost(std::string_view address);

} // namespace vantorel
