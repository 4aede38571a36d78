/*
 * Runs JavaScript in a WebKit view and waits for its result by pumping the main loop.
 * TryRunPageScript starts the evaluation and hands the callback a heap-held share of a ScriptRun.
 * OnScriptDone fills the run's text and sets done, and the wait ends when done is seen or the
 * time-out passes.
 */
#include "support/PageScript.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace vantorel::test {

namespace {

// The result of one evaluation: done turns true only in OnScriptDone, after text has been set.
struct ScriptRun {
    bool done = false;
    std::string text;
};

// The run is shared with the caller, which may stop waiting before the end.
void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    // Taking ownership deletes the heap-held share when the callback returns, while the caller's
    // own share keeps the run alive for as long as it still waits.
    std::unique_ptr<std::shared_ptr<ScriptRun>> shared(static_cast<std::shared_ptr<ScriptRun>*>(data));
    ScriptRun* run = shared->get();
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value == nullptr) {
        run->text = std::string("script failed: ") + (error != nullptr ? error->message : "?");
        g_clear_error(&error);
    } else {
        char* text = jsc_value_to_string(value);
        run->text = text != nullptr ? text : "";
        g_free(text);
        g_object_unref(value);
    }
    run->done = true;
}

} // namespace

std::optional<std::string> TryRunPageScript(WebKitWebView* view, const std::string& script,
                                            std::chrono::milliseconds timeout) {
    auto run = std::make_shared<ScriptRun>();
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, &OnScriptDone,
                                        new std::shared_ptr<ScriptRun>(run));
    if (!PumpUntil([&] { return run->done; }, timeout)) {
        return std::nullopt;
    }
    return run->text;
}

std::string RunPageScript(WebKitWebView* view, const std::string& script) {
    const std::optional<std::string> text = TryRunPageScript(view, script, std::chrono::seconds(30));
    // A script that does not finish in time fails the test, and an empty string comes back.
    EXPECT_TRUE(text.has_value()) << "script did not finish: " << script;
    return text.value_or(std::string());
}

} // namespace vantorel::test
