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

// The scheme of an address as a browser reads it (leading spaces and control
// characters skipped, tabs and line breaks ignored), in lower case; "" when
// the address does not begin with one.
std::string AddressScheme(std::string_view address);

// Whether an address that a directory database gives may be opened in the
// browser: an http or https address, or one of the program's own
// "vantorel:" pages. A local file, a "data:" page the database makes up, or
// any other scheme may not, and neither may a redirect to one.
bool IsOpenableDatabaseAddress(std::string_view address);

// Whether a directory database's address names a scheme that may not be
// opened. An address without any scheme (empty, or a bare path) is no
// address the engine takes: it goes the way of every such address, to the
// program's page that says it cannot be opened.
bool IsRefusedDatabaseAddress(std::string_view address);

// Whether the automatic fill may run on the page at pageAddress for a
// directory whose submission page is at submissionAddress: the page's host is
// the submission address's host or its "www." twin (letter case, a final dot
// and the port do not count: the port changes between http and https, the
// name is what the directory's owner holds). A program page of its own
// matches only a program page. The fill on the user's demand asks nothing.
bool IsSubmissionSite(std::string_view submissionAddress, std::string_view pageAddress);

} // namespace vantorel
