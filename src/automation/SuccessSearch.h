#pragma once

#include <string_view>

namespace vantorel {

// Whether the answer page's source holds the directory's success text: a plain
// byte-wise, case-sensitive substring search. The source counts only up to its
// first zero byte, as the captured page text is a zero-terminated string (a page
// saved as UTF-16 is therefore searched only up to its first zero byte). The
// success text likewise ends at a zero byte, should it hold one. An empty success
// text is always found.
bool PageContainsSuccessText(std::string_view pageSource, std::string_view successText);

} // namespace vantorel
