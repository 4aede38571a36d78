#pragma once

#include <chrono>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace vantorel::test {

// Runs a script in the page's own world, as the page's scripts or a user's
// click would act, and waits for it while the main loop runs. Gives the
// result as text, or "script failed: " and the reason.
std::string RunPageScript(WebKitWebView* view, const std::string& script);

// The same without failing the test: nothing when the script has not finished
// within the time-out (a page that never gives its thread back, say).
std::optional<std::string> TryRunPageScript(WebKitWebView* view, const std::string& script,
                                            std::chrono::milliseconds timeout);

} // namespace vantorel::test
