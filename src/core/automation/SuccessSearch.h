#pragma once

#include <string_view>

namespace vantorel {

// Whether the answer page's source holds the directory's success text: a plain
// byte-wise, case-sensitive substring search. The source counts only up to its
// first zero byte, as the captured page text is a zero-terminated string (a page
// saved as UTF-16 is therefore searched only up to its first zero byte). The
// success text likewise ends at a zero byte, should it hold one. An empty success
// text is always found.
//
// The success text is UTF-8, and the source is the bytes the server sent. When
// the text is not among those bytes and the page is declared in another encoding
// (by `contentType`, the value of the answer's Content-Type header, or by a meta
// element of the page; see DeclaredEncoding), the page converted from that
// encoding to UTF-8 is searched as well, so that "é" is found on an ISO-8859-1
// page too.
bool PageContainsSuccessText(std::string_view pageSource, std::string_view successText,
                             std::string_view contentType = {});

} // namespace vantorel
