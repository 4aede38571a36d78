#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/GLibPointers.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _GError GError;

namespace Gtk {
class Widget;
}

namespace vantorel {

// The embedded browser: one WebKitWebView. Navigate only starts a navigation;
// GetReadyState tells when the page has finished loading.
class CBrowserCtrl {
public:
    static constexpr int READYSTATE_LOADING = 1;
    static constexpr int READYSTATE_COMPLETE = 4;

    // webData: where the engine keeps website data (ProgramWebContext).
    explicit CBrowserCtrl(const std::filesystem::path& webData = {});
    ~CBrowserCtrl();
    CBrowserCtrl(const CBrowserCtrl&) = delete;
    CBrowserCtrl& operator=(const CBrowserCtrl&) = delete;

    // Starts loading the address, whatever it is: bytes that are not UTF-8
    // travel %-escaped. An empty address, a "javascript:" one, and one the
    // engine refuses to take show a short page saying so, so that every
    // navigation ends in the complete state. So does a navigation within the
    // shown page, which loads nothing.
    // A page whose scripts never give their thread back would hold the
    // navigation up for good: when the engine finds the page's process no
    // longer answering while a navigation waits, that process is ended once
    // and the navigation starts again in a fresh one.
    void Navigate(const std::string& url);

    // Opens an address that a directory database gave for the named
    // directory. Only http, https and the program's own "vantorel:" pages are
    // opened (an address without a scheme goes as Navigate takes it, to the
    // page that says it cannot be opened); until the next navigation, a redirect or a page that sends the
    // browser to any other scheme (a local file, a "data:" page) is stopped
    // too. A refused address is never loaded: the program's page naming the
    // directory and the address is shown instead, and the navigation ends
    // complete.
    void NavigateFromDatabase(const std::string& url, const std::string& directory);

    // READYSTATE_COMPLETE once the last navigation asked for has finished (or
    // failed) and no other load is running; READYSTATE_LOADING before that.
    // Looking only at the view's loading flag would not do: it is still false
    // for a moment after Navigate, which would let the old page pass for the new.
    int GetReadyState() const;

    // The shown page, for the page automation; never null while the object lives.
    WebKitWebView* GetWebView() const { return m_view.get(); }
    Gtk::Widget& Widget() { return *m_widget; }

    // The address of the page shown (or being loaded).
    std::string GetUri() const;

private:
    static void OnLoadChanged(WebKitWebView* view, int event, CBrowserCtrl* self) noexcept;
    static void OnLoadingChanged(WebKitWebView* view, void* property, CBrowserCtrl* self) noexcept;
    static int OnLoadFailed(WebKitWebView* view, int event, const char* failingUri, GError* error,
                            CBrowserCtrl* self) noexcept;
    static void OnResponsivenessChanged(WebKitWebView* view, void* property, CBrowserCtrl* self) noexcept;
    static int OnDecidePolicy(WebKitWebView* view, void* decision, int type, CBrowserCtrl* self) noexcept;
    static void OnUriChanged(WebKitWebView* view, void* property, CBrowserCtrl* self) noexcept;
    // Ends the database's navigation at a refused address: the program's page
    // naming the directory is shown from the main loop, unless another
    // navigation has begun by then.
    void RefuseLater(const std::string& address);
    // Shows the page that says the directory's address was refused.
    void ShowRefused(std::string directory, const std::string& url);
    void Load(const std::string& url);
    // The program's page saying the address cannot be opened; shown in place
    // of failingUri's error page when one is given.
    void ShowCannotOpen(const std::string& url, const char* failingUri);
    // Ends a page process that no longer answers and starts the waiting
    // navigation again, at most once per Navigate.
    void RestartIfHung();
    static WebKitWebView* OnCreate(WebKitWebView* view, void* action, CBrowserCtrl* self) noexcept;

    GObjectPtr<WebKitWebView> m_view;
    Gtk::Widget* m_widget = nullptr;
    bool m_pending = false;
    bool m_startedSinceNavigate = false;
    std::string m_pendingUrl;
    std::string m_takenUri; // the pending address as the engine took it
    bool m_restartedForPending = false;
    int m_restarting = 0; // > 0 while a hung page process is being ended
    // Set while the navigation asked for came from the database: the
    // directory it belongs to. Its navigations keep to openable addresses.
    std::string m_databaseDirectory;
    bool m_fromDatabase = false;
    unsigned m_navigations = 0; // counts Navigate and NavigateFromDatabase calls
    // Work queued for later finds this gone once the object is.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The web context every browser of the program uses: the program's own
// "vantorel:" pages (start page, user guide, About page, served from the
// compiled-in resources) are registered with it. Made on first use, with the
// folder of that first call for the engine's website data (cookies, local
// storage): a process serves one data folder, and its window is the first
// browser made. With no folder the data is kept in memory only.
WebKitWebContext* ProgramWebContext(const std::filesystem::path& webData);

} // namespace vantorel
