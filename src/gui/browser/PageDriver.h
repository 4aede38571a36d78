#pragma once

#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <string>

#include "automation/FillResult.h"
#include "learning/LearnedForm.h"
#include "platform/GLibPointers.h"

typedef struct _GCancellable GCancellable;

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace vantorel {

// Drives the page shown in one WebKitWebView: fills its form, reports the
// submission of the hooked form and hands out the page's source bytes.
//
// Everything the driver runs in the page runs in a script world of its own.
// The page's scripts share the elements but not the globals, the prototypes or
// the message channel of that world, so a page can neither disturb the fill by
// replacing DOM functions nor make the program believe that a form was sent.
//
// The driver keeps a reference to the view and works on the user-interface
// thread only. Pending callbacks are dropped when the driver goes away.
class PageDriver {
public:
    explicit PageDriver(WebKitWebView* view);
    ~PageDriver();
    PageDriver(const PageDriver&) = delete;
    PageDriver& operator=(const PageDriver&) = delete;

    using FillDone = std::function<void(const FillResult&)>;
    using SourceDone = std::function<void(bool ok, std::string bytes)>;

    // Fills the page from a plan, a JSON array of {"name": text, "index":
    // integer, "value": text}, in order: each item's value goes into the
    // index-th element (from 0) of the top-level document whose id, or whose
    // name where HTML gives the element one, equals the item's name, when that
    // element is an input or a text area. The form of the last element filled
    // is hooked: its own onsubmit handler is removed and each submission of it
    // is reported by signal_submitted(). The submission itself goes ahead.
    // done, when given, runs later on the main loop.
    void Fill(const std::string& planJson, FillDone done = {});

    // Reads the form the user filled by hand (see LearnedForm): the form of
    // the focused field, or else the one with the most fields filled in. The
    // form read is hooked as a filled form is. Values longer than
    // characterLimit are cut. done runs later on the main loop.
    using LearnDone = std::function<void(const LearnedForm&)>;
    void Learn(int characterLimit, LearnDone done);

    // Emitted each time the user submits the hooked form.
    sigc::signal<void()>& signal_submitted() { return m_signalSubmitted; }

    // The bytes of the shown page as the server sent them. ok is false when
    // the view has no page or its data cannot be had. done may run before this
    // returns (no page) or later on the main loop.
    void GetPageSource(SourceDone done);

    // Whether the shown page is an HTML document (text/html or
    // application/xhtml+xml), as the server declared it.
    bool IsHtmlDocument() const;

    // The Content-Type header the server sent with the shown page, as it was
    // sent; empty when the view has no page or the page came with no such header.
    std::string ContentType() const;

    WebKitWebView* View() const { return m_view.get(); }

private:
    static void OnScriptMessage(WebKitUserContentManager* manager, void* result, void* self) noexcept;

    GObjectPtr<WebKitWebView> m_view;
    GObjectPtr<WebKitUserContentManager> m_contentManager;
    // Cancelled when the driver goes away: pending calls then drop their results.
    GObjectPtr<GCancellable> m_cancellable;
    std::string m_handlerName;
    bool m_registered = false;
    unsigned long m_messageHandlerId = 0;
    sigc::signal<void()> m_signalSubmitted;
};

} // namespace vantorel
