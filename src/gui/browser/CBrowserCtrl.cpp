#include "browser/CBrowserCtrl.h"

#include "platform/Settings.h"
#include "platform/AddressText.h"
#include "platform/CallbackGuard.h"
#include "platform/GLibPointers.h"
#include "util/ReplaceAll.h"

#include <gtkmm/widget.h>
#include <webkit2/webkit2.h>

#include <glibmm/main.h>

#include <filesystem>
#include <memory>

#include "widgets/SignalGuard.h"

namespace vantorel {

namespace {

constexpr const char* kScheme = "vantorel";
constexpr const char* kResourcePrefix = "/org/vantorel/Vantorel/";

std::string EscapeHtml(const std::string& text) {
    const GMemoryPtr<gchar> escaped(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
    return std::string(escaped.get());
}

// The resource path an address of the program's own scheme names:
// "vantorel://pages/start.html" names "pages/start.html". Any other form of
// address names nothing, and neither does one that climbs out with "..".
std::string ProgramPagePath(const std::string& uri) {
    const std::string prefix = std::string(kScheme) + "://";
    if (uri.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    std::string path = uri.substr(prefix.size());
    const size_t query = path.find_first_of("?#");
    if (query != std::string::npos) {
        path.erase(query);
    }
    if (path.rfind("pages/", 0) != 0 || path.find("..") != std::string::npos) {
        return {};
    }
    return path;
}

// vantorel://pages/<name> is the compiled-in resource pages/<name>.
void ServeProgramPage(WebKitURISchemeRequest* request) {
    const gchar* requested = webkit_uri_scheme_request_get_uri(request);
    const std::string uri = requested != nullptr ? requested : "";
    const std::string path = ProgramPagePath(uri);
    GBytesPtr bytes;
    if (!path.empty()) {
        bytes.reset(g_resources_lookup_data((kResourcePrefix + path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    }
    if (!bytes) {
        const GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such page: %s", uri.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    std::string page(data, size);
    page = ReplaceAllOccurrences(page, "@HOME_URL@", EscapeHtml(Settings::Current().homeUrl));

    const GBytesPtr pageBytes(g_bytes_new(page.data(), page.size()));
    const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(pageBytes.get()));
    webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(page.size()), "text/html");
}

void OnProgramPageRequest(WebKitURISchemeRequest* request, gpointer) {
    bool answered = false;
    GuardCallback("the program's page server", [&] {
        ServeProgramPage(request);
        answered = true;
    });
    if (!answered) {
        // Every request needs its answer, or its navigation never ends.
        const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "The page could not be made"));
        webkit_uri_scheme_request_finish_error(request, error.get());
    }
}

bool ShowsAddress(WebKitWebView* view, const std::string& address) noexcept {
    const gchar* shown = webkit_web_view_get_uri(view);
    return shown != nullptr && address == shown;
}

// Whether a failed load failed because the engine refused the address itself,
// rather than because the site could not be reached or the load was cut short.
bool IsRefusedAddress(const GError* error) {
    return (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
           (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL);
}

std::string InvalidAddressPage(const std::string& url) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Cannot open page</title></head><body>"
           "<p>This address cannot be opened: <code>" +
           EscapeHtml(url) + "</code></p></body></html>";
}

// The page shown in place of a directory's address that is not a web page
// (url empty: the engine no longer says where a redirect led).
std::string RefusedAddressPage(const std::string& directory, const std::string& url) {
    const std::string where = url.empty() ? std::string(".") : ": <code>" + EscapeHtml(url) + "</code>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Address refused</title></head><body>"
           "<p>The address of the directory <strong>" +
           EscapeHtml(directory) + "</strong> leads to something that is not a web page, so it was not opened and " +
           "nothing was filled" + where +
           "</p><p>Only http and https addresses open from the directory database.</p></body></html>";
}

} // namespace

WebKitWebContext* ProgramWebContext(const std::filesystem::path& webData) {
    static WebKitWebContext* context = [&webData] {
        // The engine's own storage (cookies, HSTS, local storage) goes to a
        // folder of its own inside the data folder, never beside sv.dat.
        const std::string data = webData.string();
        const std::string cache = (std::filesystem::path(g_get_user_cache_dir()) / "vantorel").string();
        const GObjectPtr<WebKitWebsiteDataManager> manager(
            data.empty() ? webkit_website_data_manager_new_ephemeral()
                         : webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                           cache.c_str(), nullptr));
        WebKitWebContext* created = webkit_web_context_new_with_website_data_manager(manager.get());
        webkit_web_context_register_uri_scheme(created, kScheme, OnProgramPageRequest, nullptr, nullptr);
        // Web pages may not link to or load the program's own pages.
        webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(created), kScheme);
        return created;
    }();
    return context;
}

CBrowserCtrl::CBrowserCtrl(const std::filesystem::path& webData) {
    m_view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(ProgramWebContext(webData)))));
    m_widget = Glib::wrap(GTK_WIDGET(m_view.get()));
    g_signal_connect(m_view.get(), "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(m_view.get(), "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(m_view.get(), "notify::is-loading", G_CALLBACK(OnLoadingChanged), this);
    g_signal_connect(m_view.get(), "notify::uri", G_CALLBACK(OnLoadingChanged), this);
    g_signal_connect(m_view.get(), "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(m_view.get(), "notify::is-web-process-responsive", G_CALLBACK(OnResponsivenessChanged), this);
    g_signal_connect(m_view.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(m_view.get(), "notify::uri", G_CALLBACK(OnUriChanged), this);
}

CBrowserCtrl::~CBrowserCtrl() {
    // The parent container holds its own reference while the view is shown.
    g_signal_handlers_disconnect_by_data(m_view.get(), this);
}

void CBrowserCtrl::Navigate(const std::string& url) {
    ++m_navigations;
    m_fromDatabase = false;
    m_databaseDirectory.clear();
    m_pending = true;
    m_startedSinceNavigate = false;
    m_pendingUrl = url;
    m_restartedForPending = false;
    Load(url);
    // Already known not to answer: no need to wait for the engine to find out again.
    RestartIfHung();
}

void CBrowserCtrl::NavigateFromDatabase(const std::string& url, const std::string& directory) {
    if (IsRefusedDatabaseAddress(url)) {
        ++m_navigations;
        m_pending = true;
        m_startedSinceNavigate = false;
        m_pendingUrl = url;
        m_restartedForPending = false;
        ShowRefused(directory, url);
        return;
    }
    Navigate(url);
    // An address without a scheme is refused by the engine itself and shows
    // the page that says it cannot be opened.
    m_fromDatabase = IsOpenableDatabaseAddress(url);
    m_databaseDirectory = directory;
}

void CBrowserCtrl::ShowRefused(std::string directory, const std::string& url) {
    // The program's own page is no navigation of the directory's.
    m_fromDatabase = false;
    m_databaseDirectory.clear();
    webkit_web_view_load_html(m_view.get(), RefusedAddressPage(directory, url).c_str(), nullptr);
}

int CBrowserCtrl::OnDecidePolicy(WebKitWebView*, void* decision, int type, CBrowserCtrl* self) noexcept {
    return GuardCallback("the browser's navigation check", FALSE, [&]() -> gboolean {
        if (!self->m_fromDatabase || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            return FALSE;
        }
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
        const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        const std::string address = uri != nullptr ? uri : "";
        if (IsOpenableDatabaseAddress(address)) {
            return FALSE;
        }
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        self->RefuseLater(address);
        return TRUE;
    });
}

void CBrowserCtrl::OnUriChanged(WebKitWebView* view, void*, CBrowserCtrl* self) noexcept {
    GuardCallback("the browser's address watch", [&] {
        // A server's redirect shows here: the engine itself stops one to a
        // local file (the address then turns empty, and the load never ends)
        // and fails one to a "data:" page, but neither may stand for the
        // directory's page.
        // Only while the load asked for runs: the address of a page that was
        // still loading before it may be reported later, and the address of
        // a page whose process is ended (to restart a hung one, or by the
        // system) is no redirect.
        if (!self->m_fromDatabase || !self->m_pending || !self->m_startedSinceNavigate || self->m_restarting > 0) {
            return;
        }
        const gchar* uri = webkit_web_view_get_uri(view);
        const std::string address = uri != nullptr ? uri : "";
        if (!IsOpenableDatabaseAddress(address)) {
            self->RefuseLater(address);
            webkit_web_view_stop_loading(view);
        }
    });
}

void CBrowserCtrl::RefuseLater(const std::string& address) {
    // The refused load ends here; the program's page takes its place once
    // the engine is done with the signal that told of it.
    const std::string directory = m_databaseDirectory;
    m_fromDatabase = false;
    m_databaseDirectory.clear();
    m_pending = true;
    m_startedSinceNavigate = false;
    std::weak_ptr<bool> alive = m_alive;
    const unsigned serial = m_navigations;
    Glib::signal_idle().connect_once([this, alive, serial, directory, address] {
        // Unless the user has gone elsewhere meanwhile.
        if (!alive.expired() && m_navigations == serial) {
            ShowRefused(directory, address);
        }
    });
}

void CBrowserCtrl::Load(const std::string& url) {
    // The engine silently drops a "javascript:" address given to it this way;
    // it never runs a script from an address it is told to load.
    if (url.empty() || IsScriptAddress(url)) {
        ShowCannotOpen(url, nullptr);
        return;
    }
    webkit_web_view_load_uri(m_view.get(), EscapeBytesOutsideUtf8(url).c_str());
    const gchar* taken = webkit_web_view_get_uri(m_view.get());
    m_takenUri = taken != nullptr ? taken : "";
    if (!webkit_web_view_is_loading(m_view.get())) {
        // The engine did not take the address at all: no load will start.
        ShowCannotOpen(url, nullptr);
    }
}

void CBrowserCtrl::ShowCannotOpen(const std::string& url, const char* failingUri) {
    const std::string page = InvalidAddressPage(url);
    if (failingUri != nullptr) {
        webkit_web_view_load_alternate_html(m_view.get(), page.c_str(), failingUri, nullptr);
    } else {
        webkit_web_view_load_html(m_view.get(), page.c_str(), nullptr);
    }
}

void CBrowserCtrl::RestartIfHung() {
    if (!m_pending || m_restartedForPending || webkit_web_view_get_is_web_process_responsive(m_view.get())) {
        return;
    }
    m_restartedForPending = true;
    m_startedSinceNavigate = false;
    {
        SignalGuard restarting(m_restarting);
        webkit_web_view_terminate_web_process(m_view.get());
    }
    Load(m_pendingUrl);
}

void CBrowserCtrl::OnResponsivenessChanged(WebKitWebView*, void*, CBrowserCtrl* self) noexcept {
    GuardCallback("the browser's responsiveness watch", [self] { self->RestartIfHung(); });
}

int CBrowserCtrl::GetReadyState() const {
    if (m_pending || webkit_web_view_is_loading(m_view.get())) {
        return READYSTATE_LOADING;
    }
    return READYSTATE_COMPLETE;
}

std::string CBrowserCtrl::GetUri() const {
    const gchar* uri = webkit_web_view_get_uri(m_view.get());
    return uri != nullptr ? std::string(uri) : std::string();
}

void CBrowserCtrl::OnLoadChanged(WebKitWebView*, int event, CBrowserCtrl* self) noexcept {
    // A load that was cancelled by a later Navigate finishes before the new
    // one starts; only a finish that follows the start of a load begun after
    // the last Navigate ends the pending navigation.
    if (event == WEBKIT_LOAD_STARTED) {
        if (self->m_pending) {
            self->m_startedSinceNavigate = true;
        }
    } else if (event == WEBKIT_LOAD_FINISHED) {
        if (self->m_startedSinceNavigate) {
            self->m_pending = false;
            self->m_startedSinceNavigate = false;
        }
    }
}

void CBrowserCtrl::OnLoadingChanged(WebKitWebView* view, void*, CBrowserCtrl* self) noexcept {
    // A navigation within the shown document (an address that differs only
    // after "#") starts no load: once it is done, the engine is not loading
    // and shows the address it took. An earlier navigation within the page
    // can report late, dropping the loading flag with the old address shown;
    // the waiting one then ends when its own address appears. Ending a page
    // process drops the flag too, without ending any navigation.
    if (!webkit_web_view_is_loading(view) && self->m_pending && !self->m_startedSinceNavigate &&
        self->m_restarting == 0 && ShowsAddress(view, self->m_takenUri)) {
        self->m_pending = false;
    }
}

int CBrowserCtrl::OnLoadFailed(WebKitWebView*, int, const char* failingUri, GError* error,
                               CBrowserCtrl* self) noexcept {
    return GuardCallback("the browser's load failure handler", FALSE, [&]() -> gboolean {
        // A database's navigation that failed on an address it may not open
        // (the engine fails a redirect to a "data:" page) shows the program's
        // page naming the directory, never the engine's page at that address.
        if (self->m_fromDatabase && self->m_startedSinceNavigate && failingUri != nullptr && error != nullptr &&
            !(error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) &&
            !IsOpenableDatabaseAddress(failingUri)) {
            self->ShowRefused(self->m_databaseDirectory, failingUri);
            self->m_pending = true;
            self->m_startedSinceNavigate = false;
            return TRUE;
        }
        // An address the engine refuses to take shows the program's own page;
        // any other failure keeps the engine's page. The failed load still
        // finishes, which ends the pending navigation.
        if (!self->m_pending || error == nullptr || !IsRefusedAddress(error)) {
            return FALSE;
        }
        self->ShowCannotOpen(self->m_pendingUrl, failingUri != nullptr ? failingUri : "about:blank");
        return TRUE;
    });
}

WebKitWebView* CBrowserCtrl::OnCreate(WebKitWebView* view, void* action, CBrowserCtrl*) noexcept {
    // A link or script that asks for a new window opens its page here instead.
    WebKitURIRequest* request = webkit_navigation_action_get_request(static_cast<WebKitNavigationAction*>(action));
    const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr && *uri != '\0') {
        webkit_web_view_load_uri(view, uri);
    }
    return nullptr;
}

} // namespace vantorel

