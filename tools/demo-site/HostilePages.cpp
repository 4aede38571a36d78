#include "demo-site/HostilePages.h"

#include <httplib.h>

#include <algorithm>
#include <memory>

#include "demo-site/DemoDirectories.h"

namespace vantorel::demo {

namespace {

const char kHtml[] = "text/html; charset=utf-8";

std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n" + body + "</body>\n</html>\n";
}

// The form every hostile page has: the fields the database fills, sent to
// `action`. `extra` goes inside the form.
std::string Form(const std::string& action, const std::string& extra = "") {
    return "<form id=\"submission\" method=\"post\" action=\"" + action +
           "\">\n"
           "<input type=\"text\" name=\"url\" id=\"url\">\n<input type=\"text\" name=\"title\" id=\"title\">\n"
           "<input type=\"text\" name=\"description\" id=\"description\">\n" +
           extra + "<button type=\"submit\" id=\"send\">Submit your site</button>\n</form>\n";
}

// Elements named like the DOM functions a fill could call, a page that
// replaces those functions, and forged submission reports every 50 ms on
// every message channel the page can name.
std::string DomPage() {
    const std::string shadows = "<input name=\"addEventListener\"><input name=\"dispatchEvent\">"
                                "<input name=\"getAttribute\"><input name=\"onsubmit\"><input name=\"submit\">\n";
    return Page("Hostile DOM",
                Form("/answer/ok", shadows) + R"(<img name="getElementsByTagName"><img name="querySelector">
<div id="webkit"></div><div id="JSON"></div><div id="vantorelSubmitted1"></div>
<script>
const form = document.getElementById('submission');
const realDispatch = EventTarget.prototype.dispatchEvent;
Document.prototype.querySelectorAll = () => [];
Document.prototype.getElementsByName = () => [];
Document.prototype.getElementById = () => null;
Element.prototype.getAttribute = () => 'url';
EventTarget.prototype.addEventListener = () => {};
EventTarget.prototype.dispatchEvent = () => true;
HTMLInputElement.prototype.setAttribute = () => {};
JSON.parse = () => [];
Object.defineProperty = () => {};
window.forged = 0;
setInterval(() => {
    const handlers = (window.webkit && window.webkit.messageHandlers) || {};
    const names = ['vantorel', 'submitted', 'submit', 'PageDriver'];
    for (let i = 0; i < 64; i++) {
        names.push('vantorelSubmitted' + i);
    }
    for (const name in handlers) {
        names.push(name);
    }
    for (const name of names) {
        try { handlers[name].postMessage('submitted'); } catch (e) {}
        try { window[name].postMessage('submitted'); } catch (e) {}
    }
    realDispatch.call(form, new Event('submit', {bubbles: true, cancelable: true}));
    realDispatch.call(form, new SubmitEvent('submit', {bubbles: true, cancelable: true}));
    window.forged++;
}, 50);
</script>
)");
}

// Sends its own form, with a value of its own, shortly after it has loaded,
// without a submit event; the answer holds the success text.
std::string SelfSubmittingPage() {
    return Page("Hostile self-submitting", Form("/answer/ok") + R"(<script>
window.addEventListener('load', () => setTimeout(() => {
    const form = document.getElementById('submission');
    form.elements.url.value = 'http://forged.example/';
    HTMLFormElement.prototype.submit.call(form);
}, 1500));
</script>
)");
}

// Once loaded, never gives its thread back.
std::string LoopingPage() {
    return Page("Hostile looping", Form("/answer/ok") + R"(<script>
window.addEventListener('load', () => setTimeout(() => { for (;;) {} }, 0));
</script>
)");
}

// Leaves for the success page as soon as the fill touches its first field.
std::string NavigatingPage() {
    return Page("Hostile navigating", Form("/answer/ok") + R"(<script>
document.getElementById('url').addEventListener('input', () => location.replace('/answer/ok?left=1'));
</script>
)");
}

std::string HugeSubmitPage() {
    return Page("Hostile huge answer", Form("/hostile/huge/answer"));
}

// The huge answer, made piece by piece as it is sent, so that the site itself
// holds no more than one piece of it.
void SendHugeAnswer(httplib::Response& response) {
    // The filler stands in a comment: the page is as large as sent, but the
    // engine need not lay out 50 MB of text before the check can run.
    auto head = std::make_shared<std::string>(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Huge answer</title></head><body>\n<!--\n");
    auto tail = std::make_shared<std::string>("-->\n<p>" + std::string(kSuccessText) + "</p>\n</body></html>\n");
    auto filler = std::make_shared<std::string>();
    while (filler->size() < 64 * 1024) {
        *filler += "Filler text of a very large answer page, line after line after line.\n";
    }
    const std::size_t fillerEnd = kHugeAnswerBytes - tail->size();
    // Compression is left out (the library compresses text/* only, case
    // sensitively): a compressed answer would have no length to announce.
    response.set_content_provider(
        kHugeAnswerBytes, "Text/html; charset=utf-8",
        [head, tail, filler, fillerEnd](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::string piece;
            if (offset < head->size()) {
                piece = head->substr(offset);
            } else if (offset < fillerEnd) {
                const std::size_t from = (offset - head->size()) % filler->size();
                piece = filler->substr(from, std::min(fillerEnd - offset, filler->size() - from));
            } else {
                piece = tail->substr(offset - fillerEnd);
            }
            piece.resize(std::min(piece.size(), length));
            return sink.write(piece.data(), piece.size());
        });
}

std::string Directory(const std::string& baseUrl, const std::string& name, const std::string& path) {
    return "<directory name=\"" + MarkupEscape(name) + "\" submiturl=\"" + MarkupEscape(baseUrl + path) +
           "\" onsubmit=\"" + MarkupEscape(kSuccessText) +
           "\">\n"
           "  <item name=\"url\" index=\"0\" type=\"edit\" value=\"#url#\"/>\n"
           "  <item name=\"title\" index=\"0\" type=\"edit\" value=\"#title#\"/>\n"
           "  <item name=\"description\" index=\"0\" type=\"edit\" value=\"#description#\"/>\n"
           "</directory>\n";
}

} // namespace

std::string HostileDirdataXml(const std::string& baseUrl) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Hostile example directories of the Vantorel demo site "
           "at " +
           baseUrl + "; for the robustness tests only. -->\n<r>\n" +
           Directory(baseUrl, kHostileDomDirectory, "/hostile/dom/submit.html") +
           Directory(baseUrl, kSelfSubmittingDirectory, "/hostile/selfsubmit/submit.html") +
           Directory(baseUrl, kLoopingDirectory, "/hostile/loop/submit.html") +
           Directory(baseUrl, kNavigatingDirectory, "/hostile/navigate/submit.html") +
           Directory(baseUrl, kHugeAnswerDirectory, "/hostile/huge/submit.html") +
           Directory(baseUrl, kPlainDirectory, "/plain/general/submit.html") + "</r>\n";
}

void RouteHostilePages(httplib::Server& server, std::function<void(const httplib::Request&)> record) {
    auto page = [](std::string (*make)()) {
        return [make](const httplib::Request&, httplib::Response& response) { response.set_content(make(), kHtml); };
    };
    server.Get("/hostile/dom/submit.html", page(&DomPage));
    server.Get("/hostile/selfsubmit/submit.html", page(&SelfSubmittingPage));
    server.Get("/hostile/loop/submit.html", page(&LoopingPage));
    server.Get("/hostile/navigate/submit.html", page(&NavigatingPage));
    server.Get("/hostile/huge/submit.html", page(&HugeSubmitPage));
    server.Post("/hostile/huge/answer", [record](const httplib::Request& request, httplib::Response& response) {
        record(request);
        SendHugeAnswer(response);
    });
}

} // namespace vantorel::demo
