#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace vantorel::test {

// Runs a script in the page's own world, as the page's scripts or a user's
// click would act, and waits for it while the main loop runs. Gives the
// result as text, or "script failed: " and the reason.
std::string RunPageScript(WebKitWebView* view, const std::string& script);

} // namespace vantorel::test
