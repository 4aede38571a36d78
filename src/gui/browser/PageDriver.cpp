#include "browser/PageDriver.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <utility>

#include "browser/PageScripts.h"
#include "platform/CallbackGuard.h"

namespace vantorel {

namespace {

// One pending call into WebKit. It holds the driver's cancellable, not the
// driver: once the driver is gone the cancellable says so, and the result is
// dropped without touching anything the driver owned.
template <typename Done> struct PendingCall {
    PendingCall(GCancellable* driverCancellable, Done callback)
        : cancellable(G_CANCELLABLE(g_object_ref(driverCancellable))), done(std::move(callback)) {}

    bool Abandoned() const { return g_cancellable_is_cancelled(cancellable.get()); }

    GObjectPtr<GCancellable> cancellable;
    Done done;
};

// A distinct message channel per driver, so that two drivers never share one.
std::string NewHandlerName() {
    static std::atomic<unsigned> serial{0};
    return "vantorelSubmitted" + std::to_string(++serial);
}

// More steps than any plan holds.
constexpr std::size_t kMaxFillSteps = 1u << 20;
// The fill script names no more required fields than this.
constexpr std::size_t kMaxRequiredNames = 50;

int IntProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
    return jsc_value_is_number(value.get()) ? jsc_value_to_int32(value.get()) : 0;
}

// Calls each with every item of the array property name, at most limit of
// them; nothing when the property is not an array.
template <typename Each> void ForEachArrayItem(JSCValue* object, const char* name, std::size_t limit, Each each) {
    GObjectPtr<JSCValue> array(jsc_value_object_get_property(object, name));
    if (!jsc_value_is_array(array.get())) {
        return;
    }
    const int length = IntProperty(array.get(), "length");
    for (int i = 0; i < length && static_cast<std::size_t>(i) < limit; ++i) {
        GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(array.get(), static_cast<guint>(i)));
        each(item.get());
    }
}

// An array of integers; an item that is not a number reads as -1. At most
// limit items are read.
std::vector<int> IntArrayProperty(JSCValue* object, const char* name, std::size_t limit) {
    std::vector<int> values;
    ForEachArrayItem(object, name, limit, [&](JSCValue* item) {
        values.push_back(jsc_value_is_number(item) ? jsc_value_to_int32(item) : -1);
    });
    return values;
}

// An array of texts; an item that is not a string is left out. At most limit
// items are read.
std::vector<std::string> StringArrayProperty(JSCValue* object, const char* name, std::size_t limit) {
    std::vector<std::string> values;
    ForEachArrayItem(object, name, limit, [&](JSCValue* item) {
        if (jsc_value_is_string(item)) {
            GMemoryPtr<char> text(jsc_value_to_string(item));
            values.emplace_back(text ? text.get() : "");
        }
    });
    return values;
}

bool BoolProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
    return jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

FillResult ReadFillResult(WebKitWebView* view, GAsyncResult* asyncResult) {
    FillResult result;
    GError* rawError = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(view, asyncResult, &rawError));
    GErrorPtr error(rawError);
    if (!value) {
        result.error = error ? error->message : "the fill script did not run";
        return result;
    }
    if (!jsc_value_is_object(value.get())) {
        result.error = "the fill script gave no result";
        return result;
    }
    result.ok = true;
    result.filled = IntProperty(value.get(), "filled");
    result.refused = IntProperty(value.get(), "refused");
    result.skipped = IntProperty(value.get(), "skipped");
    result.hooked = BoolProperty(value.get(), "hooked");
    // One choice per step; the script gives no more than the plan's length.
    result.choices = IntArrayProperty(value.get(), "choices", kMaxFillSteps);
    const std::vector<int> cut = IntArrayProperty(value.get(), "cut", 2 * kMaxFillSteps);
    for (std::size_t i = 0; i + 1 < cut.size(); i += 2) {
        result.cut.push_back({cut[i], cut[i + 1]});
    }
    result.missing = IntArrayProperty(value.get(), "missing", kMaxFillSteps);
    result.requiredEmpty = StringArrayProperty(value.get(), "required", kMaxRequiredNames);
    return result;
}

void FinishFill(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    std::unique_ptr<PendingCall<PageDriver::FillDone>> pending(static_cast<PendingCall<PageDriver::FillDone>*>(data));
    FillResult result = ReadFillResult(WEBKIT_WEB_VIEW(source), asyncResult);
    if (!pending->Abandoned() && pending->done) {
        pending->done(result);
    }
}

std::string StringProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
    if (!jsc_value_is_string(value.get())) {
        return {};
    }
    GMemoryPtr<char> text(jsc_value_to_string(value.get()));
    return text ? std::string(text.get()) : std::string();
}

LearnedForm ReadLearnedForm(WebKitWebView* view, GAsyncResult* asyncResult) {
    LearnedForm form;
    GError* rawError = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(view, asyncResult, &rawError));
    GErrorPtr error(rawError);
    if (!value || !jsc_value_is_object(value.get())) {
        form.error = error ? error->message : "the form reading script gave no result";
        return form;
    }
    const std::string problem = StringProperty(value.get(), "error");
    form.problem = problem == "frame"   ? LearnedForm::Problem::InFrame
                   : problem == "empty" ? LearnedForm::Problem::NoneFilled
                                        : LearnedForm::Problem::None;
    form.hooked = BoolProperty(value.get(), "hooked");
    GObjectPtr<JSCValue> fields(jsc_value_object_get_property(value.get(), "fields"));
    const int count = jsc_value_is_array(fields.get()) ? IntProperty(fields.get(), "length") : 0;
    for (int i = 0; i < count; ++i) {
        GObjectPtr<JSCValue> field(jsc_value_object_get_property_at_index(fields.get(), static_cast<guint>(i)));
        if (!jsc_value_is_object(field.get())) {
            continue;
        }
        form.fields.push_back(LearnedForm::Field{StringProperty(field.get(), "name"), IntProperty(field.get(), "index"),
                                                 StringProperty(field.get(), "value"),
                                                 BoolProperty(field.get(), "cut")});
    }
    return form;
}

void FinishLearn(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    std::unique_ptr<PendingCall<PageDriver::LearnDone>> pending(
        static_cast<PendingCall<PageDriver::LearnDone>*>(data));
    const LearnedForm form = ReadLearnedForm(WEBKIT_WEB_VIEW(source), asyncResult);
    if (!pending->Abandoned() && pending->done) {
        pending->done(form);
    }
}

void ReceiveSource(GObject* source, GAsyncResult* asyncResult, gpointer data) {
    std::unique_ptr<PendingCall<PageDriver::SourceDone>> pending(
        static_cast<PendingCall<PageDriver::SourceDone>*>(data));
    gsize length = 0;
    GError* rawError = nullptr;
    GMemoryPtr<guchar> bytes(
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), asyncResult, &length, &rawError));
    GErrorPtr error(rawError);
    if (pending->Abandoned()) {
        return;
    }
    if (error) {
        pending->done(false, {});
        return;
    }
    std::string page;
    if (bytes) {
        page.assign(reinterpret_cast<const char*>(bytes.get()), length);
        // The engine's copy goes before the page is searched: a large answer
        // is then held once, not twice, while the success check reads it.
        bytes.reset();
    }
    // WebKit hands out an empty page as one zero byte.
    if (page == std::string(1, '\0')) {
        page.clear();
    }
    pending->done(true, std::move(page));
}

// The server's answer for the shown page; null when the view shows none.
WebKitURIResponse* MainResponse(WebKitWebView* view) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    return resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
}

// What WebKit calls back: an exception must not unwind through its frames.
void OnFillFinished(GObject* source, GAsyncResult* asyncResult, gpointer data) noexcept {
    GuardCallback("the page fill's answer", [&] { FinishFill(source, asyncResult, data); });
}

void OnLearnFinished(GObject* source, GAsyncResult* asyncResult, gpointer data) noexcept {
    GuardCallback("the form reading's answer", [&] { FinishLearn(source, asyncResult, data); });
}

void OnSourceData(GObject* source, GAsyncResult* asyncResult, gpointer data) noexcept {
    GuardCallback("the page source's answer", [&] { ReceiveSource(source, asyncResult, data); });
}

// Runs a page script as an async function in the driver's own script world.
void CallInWorld(WebKitWebView* view, const std::string& script, GVariantBuilder& arguments, GCancellable* cancellable,
                 GAsyncReadyCallback finished, gpointer pending) {
    webkit_web_view_call_async_javascript_function(view, script.c_str(), static_cast<gssize>(script.size()),
                                                   g_variant_builder_end(&arguments), kPageScriptWorld, nullptr,
                                                   cancellable, finished, pending);
}

} // namespace

PageDriver::PageDriver(WebKitWebView* view)
    : m_view(WEBKIT_WEB_VIEW(g_object_ref(view))),
      m_contentManager(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      m_cancellable(g_cancellable_new()), m_handlerName(NewHandlerName()) {
    // Connected before the channel exists, so that no message can come unheard.
    const std::string signal = "script-message-received::" + m_handlerName;
    m_messageHandlerId =
        g_signal_connect(m_contentManager.get(), signal.c_str(), G_CALLBACK(&PageDriver::OnScriptMessage), this);
    m_registered = webkit_user_content_manager_register_script_message_handler_in_world(
        m_contentManager.get(), m_handlerName.c_str(), kPageScriptWorld);
}

PageDriver::~PageDriver() {
    g_cancellable_cancel(m_cancellable.get());
    g_signal_handler_disconnect(m_contentManager.get(), m_messageHandlerId);
    if (m_registered) {
        webkit_user_content_manager_unregister_script_message_handler_in_world(m_contentManager.get(),
                                                                               m_handlerName.c_str(), kPageScriptWorld);
    }
}

void PageDriver::OnScriptMessage(WebKitUserContentManager*, void*, void* self) noexcept {
    GuardCallback("the submission report", [self] { static_cast<PageDriver*>(self)->m_signalSubmitted.emit(); });
}

void PageDriver::Fill(const std::string& planJson, FillDone done) {
    // The plan travels as an argument and is parsed by the script: no text of
    // the plan ever becomes script source. A string argument must be UTF-8;
    // bytes that are not become U+FFFD, as a browser would decode them.
    GMemoryPtr<gchar> plan(g_utf8_make_valid(planJson.data(), static_cast<gssize>(planJson.size())));
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "plan", g_variant_new_string(plan.get()));
    g_variant_builder_add(&arguments, "{sv}", "channel", g_variant_new_string(m_handlerName.c_str()));
    auto* pending = new PendingCall<FillDone>(m_cancellable.get(), std::move(done));
    CallInWorld(m_view.get(), PageFillScript(), arguments, m_cancellable.get(), &OnFillFinished, pending);
}

void PageDriver::Learn(int characterLimit, LearnDone done) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "channel", g_variant_new_string(m_handlerName.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "limit", g_variant_new_int32(characterLimit));
    auto* pending = new PendingCall<LearnDone>(m_cancellable.get(), std::move(done));
    CallInWorld(m_view.get(), PageLearnScript(), arguments, m_cancellable.get(), &OnLearnFinished, pending);
}

void PageDriver::GetPageSource(SourceDone done) {
    if (!done) {
        return;
    }
    WebKitWebResource* resource = webkit_web_view_get_main_resource(m_view.get());
    if (resource == nullptr) {
        done(false, {});
        return;
    }
    auto* pending = new PendingCall<SourceDone>(m_cancellable.get(), std::move(done));
    webkit_web_resource_get_data(resource, m_cancellable.get(), &OnSourceData, pending);
}

bool PageDriver::IsHtmlDocument() const {
    WebKitURIResponse* response = MainResponse(m_view.get());
    const char* mimeType = response != nullptr ? webkit_uri_response_get_mime_type(response) : nullptr;
    if (mimeType == nullptr) {
        return false;
    }
    std::string type(mimeType);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type == "text/html" || type == "application/xhtml+xml";
}

std::string PageDriver::ContentType() const {
    WebKitURIResponse* response = MainResponse(m_view.get());
    SoupMessageHeaders* headers = response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* value = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
    return value != nullptr ? value : "";
}

} // namespace vantorel
