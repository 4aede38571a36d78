// Pages that fight back: the fill and the hook run in a script world of their
// own, so what a page does to its globals, its prototypes and the message
// channels it can see neither disturbs the fill nor fakes a submission.

#include "PageTestFixture.h"

namespace vantorel::test {
namespace {

// Elements named like the DOM functions a fill needs (a form's controls hide
// the form's methods and a form or image name hides the document's, in every
// world), a page that replaces its own DOM functions, and forge(), which tries
// every way the page has to report a submission.
const char* const kHostilePage = R"(<html><head><meta charset="utf-8"></head><body>
<form id="f" name="querySelectorAll" method="post" action="/sent" onsubmit="return false;">
  <input name="site">
  <input name="addEventListener"><input name="dispatchEvent"><input name="setAttribute">
  <input name="removeAttribute"><input name="getAttribute"><input name="onsubmit">
</form>
<img name="getElementsByTagName"><img name="querySelector">
<div id="webkit"></div><div id="vantorelHookedForms"></div><div id="JSON"></div><div id="channel"></div>
<script>
const form = document.getElementById('f');
const handlers = window.webkit.messageHandlers;
const realDispatch = EventTarget.prototype.dispatchEvent;
Document.prototype.querySelectorAll = () => [];
Document.prototype.getElementsByTagName = () => [];
Element.prototype.getAttribute = () => 'site';
EventTarget.prototype.addEventListener = () => {};
EventTarget.prototype.dispatchEvent = () => true;
Object.getOwnPropertyDescriptor = () => ({});
JSON.parse = () => [];
Map.prototype.get = () => undefined;
WeakSet.prototype.has = () => true;
window.forge = function () {
    const names = ['vantorel', 'submitted', 'submit', 'vantorelSubmitted', 'PageDriver'];
    for (let i = 0; i < 100; i++) {
        names.push('vantorelSubmitted' + i);
    }
    for (const name in handlers) {
        names.push(name);
    }
    let reached = 0;
    for (const name of names) {
        if (name === 'testDone') {
            continue;
        }
        try {
            handlers[name].postMessage('submitted');
            reached++;
        } catch (e) {
        }
    }
    realDispatch.call(form, new Event('submit', {bubbles: true, cancelable: true}));
    realDispatch.call(form, new SubmitEvent('submit', {bubbles: true, cancelable: true}));
    for (const name of ['vantorelHookedForms', 'hook', 'channel', 'port', 'post']) {
        try {
            window[name].postMessage('submitted');
            reached++;
        } catch (e) {
        }
    }
    handlers.testDone.postMessage('done');
    return reached;
};
</script></body></html>)";

void OnTestDone(WebKitUserContentManager*, gpointer, gpointer flag) {
    *static_cast<bool*>(flag) = true;
}

TEST_F(PageTest, AHostilePageNeitherStopsTheFillNorFakesASubmission) {
    // A channel of the page's own world, so that the page sees message handlers at all.
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(m_view);
    bool forgeDone = false;
    const gulong handler =
        g_signal_connect(manager, "script-message-received::testDone", G_CALLBACK(&OnTestDone), &forgeDone);
    ASSERT_TRUE(webkit_user_content_manager_register_script_message_handler(manager, "testDone"));

    Serve("/hostile", kHostilePage);
    Load("/hostile");
    const FillResult result = Fill({{"site", 0, "http://example.org/"}});
    EXPECT_EQ(1, result.filled);
    EXPECT_EQ(0, result.skipped);
    EXPECT_TRUE(result.hooked);

    EXPECT_EQ("0", RunPageScript("forge()"));
    // Messages from the page arrive in order: whatever forge() reached has
    // arrived by the time its last message has.
    ASSERT_TRUE(PumpUntil([&] { return forgeDone; }));
    EXPECT_EQ(0, m_submitted);

    SubmitAndWait("f");
    EXPECT_EQ(1, m_submitted);
    const auto posts = Posts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("http://example.org/", posts[0].fields.find("site")->second);

    webkit_user_content_manager_unregister_script_message_handler(manager, "testDone");
    g_signal_handler_disconnect(manager, handler);
}

} // namespace
} // namespace vantorel::test
