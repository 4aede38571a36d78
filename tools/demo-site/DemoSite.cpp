/*
 * Runs a local HTTP server that serves demo directory pages, records what is submitted to its
 * answer routes, and lets callers read back or wait for those records. The constructor configures
 * the server and calls Route(), which registers every handler. Start() binds the port and runs the
 * listen loop on its own thread, and Stop() ends it. Handlers that take a submission call
 * Record(), and every request is counted by path before routing. All of this state is guarded by
 * one mutex. m_stopSignal wakes slow answers both on Stop() and on ReleaseHeldAnswers().
 */
#include "demo-site/DemoSite.h"

#include "demo-site/DemoUpdateKey.h"
#include "demo-site/HostilePages.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace vantorel::demo {

namespace {

const char kHtml[] = "text/html; charset=utf-8";
const char kLatin1Html[] = "text/html; charset=ISO-8859-1";
// Browsers keep connections open, and each open connection holds a thread of
// the pool; slow answers hold theirs for seconds. Plenty keeps all responsive.
const std::size_t kThreadCount = 32;
// Upper bound for the `delay` parameter: a request with delay=90000 waits 60000 ms.
const int kLongestDelayMs = 60000;

// Plain parameters come first, in the order the request's parameter map holds them. Uploaded
// multipart files follow, each as its field name with the file's whole content as the value.
Fields FieldsOf(const httplib::Request& request) {
    Fields fields(request.params.begin(), request.params.end());
    for (const auto& [name, file] : request.files) {
        fields.emplace_back(name, file.content);
    }
    return fields;
}

// std::stoi throws when `delay` is missing or not a number, and when it overflows an int; each of
// these gives 0. A value such as "250ms" parses as 250, and -5 is clamped to 0.
int DelayOf(const httplib::Request& request) {
    try {
        return std::clamp(std::stoi(request.get_param_value("delay")), 0, kLongestDelayMs);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// Linear search that returns the first match. An empty result cannot tell an absent field from one
// sent empty; HasField() does.
std::string DemoSubmission::Field(const std::string& name) const {
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name) {
            return value;
        }
    }
    return {};
}

bool DemoSubmission::HasField(const std::string& name) const {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& field) { return field.first == name; });
}

DemoSite::DemoSite() : m_server(std::make_unique<httplib::Server>()) {
    // The server calls this factory for its task queue, so every connection is served by one of
    // kThreadCount pool threads.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kThreadCount); };
    // An idle connection holds a thread, and holds up Stop() until it times
    // out: one request per connection, and a short wait for it.
    m_server->set_keep_alive_max_count(1);
    // The keep-alive timeout is in seconds.
    m_server->set_keep_alive_timeout(1);
    // The library's default shares the port with other listeners (SO_REUSEPORT),
    // so a port in use would not be refused; reusing a port in TIME_WAIT is enough.
    m_server->set_socket_options([](auto sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    Route();
}

DemoSite::~DemoSite() {
    Stop();
}

void DemoSite::Route() {
    httplib::Server& server = *m_server;
    // Runs before routing for every request, including paths with no handler. The count is keyed
    // by path without the query. Returning Unhandled lets normal routing go on.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requestCounts[request.path];
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Wraps a page function that takes no arguments into a handler that serves its HTML as UTF-8.
    auto page = [](std::string (*make)()) {
        return [make](const httplib::Request&, httplib::Response& response) { response.set_content(make(), kHtml); };
    };
    server.Get("/", page(&IndexPage));
    server.Get("/twoforms/submit.html", page(&TwoFormsSubmitPage));
    server.Get("/textarea/submit.html", page(&TextareaSubmitPage));
    server.Get("/select/submit.html", page(&SelectSubmitPage));
    server.Get("/citation/submit.html", page(&CitationSubmitPage));
    server.Get("/onsubmit/submit.html", page(&OwnOnsubmitSubmitPage));
    server.Get("/reactive/submit.html", page(&ReactiveSubmitPage));
    server.Get("/unlisted/submit.html", page(&UnlistedSubmitPage));
    server.Get("/unlisted/framed.html", page(&FramedSubmitPage));
    // Records the submission before answering, so a test that waits on it sees it even if the page
    // is never read.
    server.Post("/unlisted/answer", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_content(UnlistedAnswerPage(Record(request).fields), kHtml);
    });
    // The captured section is limited to letters, digits, '_' and '-', and is passed to the page
    // as matches[1].
    server.Get(R"(/plain/([A-Za-z0-9_-]+)/submit\.html)",
               [](const httplib::Request& request, httplib::Response& response) {
                   response.set_content(PlainSubmitPage(request.matches[1], request.get_param_value("answer")), kHtml);
               });
    server.Get("/slow/submit.html", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(SlowSubmitPage(DelayOf(request), request.get_param_value("stream") == "1"), kHtml);
    });
    // Each answer kind is routed for both POST and GET, so forms of either method are recorded.
    // `kind` points at a string literal, so capturing the pointer stays valid.
    for (const char* kind : {"ok", "rejected", "cafe", "latin1", "latin1-meta"}) {
        const std::string path = std::string("/answer/") + kind;
        auto answer = [this, kind](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response, kind);
        };
        server.Post(path, answer);
        server.Get(path, answer);
    }
    auto slow = [this](const httplib::Request& request, httplib::Response& response) { SlowAnswer(request, response); };
    server.Post("/slow/answer", slow);
    server.Get("/slow/answer", slow);
    // Always answers "rejected" with no fields and records nothing.
    server.Post("/newsletter", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(AnswerPage("rejected", {}), kHtml);
    });
    for (const char* kind : {"search", "nofollow", "redirect"}) {
        server.Get(std::string("/listings/") + kind, [this, kind](const httplib::Request& request,
                                                                  httplib::Response& response) {
            Listing(request, response, kind);
        });
    }
    server.Get("/go", [](const httplib::Request& request, httplib::Response& response) {
        // Redirects to whatever `url` holds; the "redirect" listing style links through here.
        response.set_redirect(request.get_param_value("url"));
    });
    server.Get("/dirdata.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(DirdataXml(), "application/xml");
    });
    server.Get("/dirdata-damaged.xml", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(DamagedDirdataXml(), "application/xml");
    });
    // Each database's signature, made with the site's key as the update asks for it.
    server.Get("/dirdata.xml.minisig", [this](const httplib::Request&, httplib::Response& response) {
        ServeSignature(response, DirdataXml(), "dirdata.xml");
    });
    server.Get("/dirdata-damaged.xml.minisig", [this](const httplib::Request&, httplib::Response& response) {
        ServeSignature(response, DamagedDirdataXml(), "dirdata-damaged.xml");
    });
    // The damaged directories' pages; the gone one's answer is a 404.
    for (const char* kind : {"lost-field", "closed"}) {
        server.Get(std::string("/damaged/") + kind + "/submit.html",
                   [kind](const httplib::Request&, httplib::Response& response) {
                       response.set_content(DamagedSubmitPage(kind), kHtml);
                   });
    }
    // The parked domain is served at the directory path itself, not at a submit.html.
    server.Get("/damaged/parked/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(DamagedSubmitPage("parked"), kHtml);
    });
    server.Get("/damaged/gone/submit.html", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<!DOCTYPE html>\n<html><head><title>Not Found</title></head><body>"
                             "<h1>Not Found</h1><p>The page you asked for is not here.</p></body></html>\n",
                             kHtml);
    });
    // Hostile pages record their submissions through the same Record(), so they count toward
    // Submissions() and WaitForSubmissions().
    RouteHostilePages(server, [this](const httplib::Request& request) { Record(request); });
}

// Returns a copy of the stored submission. The waiters are notified after the lock is released, so
// they do not wake only to block on the mutex again.
DemoSubmission DemoSite::Record(const httplib::Request& request) {
    DemoSubmission submission{request.path, request.method, FieldsOf(request)};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_submissions.push_back(submission);
    }
    m_submissionSignal.notify_all();
    return submission;
}

void DemoSite::Answer(const httplib::Request& request, httplib::Response& response, const std::string& kind) {
    // Every kind is recorded first, including the Latin-1 ones, whose pages do not show the
    // fields.
    const Fields fields = Record(request).fields;
    if (kind == "latin1") {
        response.set_content(Latin1AnswerPage(false), kLatin1Html);
    } else if (kind == "latin1-meta") {
        // No charset in the header, so only the page's meta element declares the encoding.
        response.set_content(Latin1AnswerPage(true), "text/html");
    } else {
        response.set_content(AnswerPage(kind, fields), kHtml);
    }
}

namespace {

// The host of a submitted address, lower case, without "www.".
std::string DomainOf(std::string address) {
    const std::size_t scheme = address.find("://");
    if (scheme != std::string::npos) {
        address.erase(0, scheme + 3);
    }
    address = address.substr(0, address.find_first_of("/:?#"));
    for (char& c : address) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return address.rfind("www.", 0) == 0 ? address.substr(4) : address;
}

// Keeps letters, digits and "-._~" and percent-encodes every other byte in upper-case hex: a space
// becomes "%20", and a UTF-8 'é' becomes "%C3%A9".
std::string UrlEncoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Going through unsigned char keeps std::isalnum defined for bytes above 127 and gives a
        // nibble split in the range 0 to 255.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace

void DemoSite::Listing(const httplib::Request& request, httplib::Response& response, const std::string& kind) {
    const std::string wanted = DomainOf(request.get_param_value("site"));
    std::string items;
    // Submissions() returns a copy, so the mutex is not held while the page is built.
    for (const DemoSubmission& submission : Submissions()) {
        // Only submissions to the accepting answers count; "/answer/rejected" and "/answer/cafe"
        // are never listed.
        const bool accepted = submission.path == "/answer/ok" || submission.path == "/slow/answer";
        const std::string url = submission.Field("url");
        if (!accepted || url.empty() || DomainOf(url) != wanted) {
            continue;
        }
        // An empty or absent title falls back to the URL, and both are escaped before they go into
        // the markup.
        const std::string title = MarkupEscape(submission.Field("title").empty() ? url : submission.Field("title"));
        if (kind == "redirect") {
            items += "<li><a href=\"/go?url=" + UrlEncoded(url) + "\">" + title + "</a></li>\n";
        } else if (kind == "nofollow") {
            items += "<li><a rel=\"nofollow ugc\" href=\"" + MarkupEscape(url) + "\">" + title + "</a></li>\n";
        } else {
            items += "<li><a href=\"" + MarkupEscape(url) + "\">" + title + "</a></li>\n";
        }
    }
    response.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Listings</title></head><body>\n"
                         "<h1>Sites listed</h1>\n" +
                             (items.empty() ? std::string("<p>No site matches.</p>\n") : "<ul>\n" + items + "</ul>\n") +
                             "</body></html>\n",
                         kHtml);
}

// The submission is recorded at once, before any delay, so a test sees it while the answer is
// still pending.
void DemoSite::SlowAnswer(const httplib::Request& request, httplib::Response& response) {
    const Fields fields = Record(request).fields;
    const int delayMs = DelayOf(request);
    if (request.get_param_value("stream") != "1") {
        // The wait blocks only this request's pool thread. Stop() cuts it short, and the answer
        // becomes a 503 with no page.
        if (WaitUnlessStopping(delayMs)) {
            response.set_content(AnswerPage("ok", fields), kHtml);
        } else {
            response.status = 503;
        }
        return;
    }
    // The page arrives at once, its end (with the success text) after the delay.
    // The library compresses a text/* answer for a browser that accepts it, and
    // its compressor holds everything back until the end, so the first part
    // would arrive with the last. Media types ignore letter case; that test of
    // the library does not.
    const char* const type = "Text/html; charset=utf-8";
    // The library calls the provider again for each chunk. The shared counter keeps the part
    // number across those calls, because the lambda itself cannot change its captures. Call 0
    // writes the first part, and call 1 waits and then writes the end.
    auto part = std::make_shared<int>(0);
    response.set_chunked_content_provider(type, [this, part, fields, delayMs](std::size_t, httplib::DataSink& sink) {
        if ((*part)++ == 0) {
            const std::string first = SlowAnswerFirstPart();
            return sink.write(first.data(), first.size());
        }
        if (!WaitForAnswerEnd(delayMs)) {
            return false; // drops the connection: the answer never completes
        }
        const std::string second = SlowAnswerSecondPart(fields);
        const bool written = sink.write(second.data(), second.size());
        sink.done();
        return written;
    });
}

// wait_for with a predicate returns the predicate's value, so a stop gives false. With ms 0 it
// returns true at once unless the site is already stopping.
bool DemoSite::WaitUnlessStopping(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

bool DemoSite::WaitForAnswerEnd(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_holding is read once, when the end is due. A hold set after a delay wait has begun does
    // not lengthen that wait, and a held wait has no timeout.
    if (m_holding) {
        m_stopSignal.wait(lock, [this] { return m_stopping || !m_holding; });
        return !m_stopping;
    }
    return !m_stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void DemoSite::HoldStreamedAnswers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = true;
}

void DemoSite::ReleaseHeldAnswers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
    }
    // Shares m_stopSignal with Stop(); the predicates tell the two cases apart.
    m_stopSignal.notify_all();
}

void DemoSite::Start(int port) {
    // m_port stays set after Stop(), so a stopped site cannot be started again.
    if (m_thread.joinable() || m_port != 0) {
        throw std::runtime_error("the demo site has been started before");
    }
    const std::string host = "127.0.0.1";
    // bind_to_any_port returns the chosen port or a negative value, while bind_to_port returns
    // only success. The check below covers both.
    if (port == 0) {
        m_port = m_server->bind_to_any_port(host);
    } else if (m_server->bind_to_port(host, port)) {
        m_port = port;
    }
    if (m_port <= 0) {
        // Reset so that a failed Start() does not count as a previous start.
        m_port = 0;
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Clears a stop requested before Start(), which would otherwise make every slow answer end
        // at once.
        m_stopping = false;
    }
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set also when the listen loop fails at once, so the wait below cannot spin forever.
        m_listenEnded = true;
    });
    // The socket accepts connections already; wait until the server loop runs,
    // as a stop before that would go unnoticed by it.
    while (!m_server->is_running()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_listenEnded) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DemoSite::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set and waiters are woken before the server stops. Otherwise the join could
        // wait for slow handlers that are still inside their delay, up to kLongestDelayMs. A
        // second call finds the thread no longer joinable and only sets the flag.
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

std::string DemoSite::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string DemoSite::Url(const std::string& pathAndQuery) const {
    return BaseUrl() + pathAndQuery;
}

void DemoSite::ServeSignature(httplib::Response& response, const std::string& document, const char* name) const {
    try {
        // The key is built on the first request that needs it. If its construction throws, the
        // static counts as uninitialised and the next request tries again.
        static const DemoUpdateKey key;
        // The trusted comment minisign writes: when it was signed, and which file.
        response.set_content(key.Sign(document, DemoTrustedComment(name)), "text/plain");
    } catch (const std::exception& error) {
        response.status = 500;
        response.set_content(std::string("no signature: ") + error.what() + "\n", "text/plain");
    }
}

std::string DemoSite::DirdataXml() const {
    return DemoDirdataXml(BaseUrl());
}

namespace {

void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    // The bytes go to "<path>.part" first and are renamed over `path`, so readers see either the
    // old file or the whole new one. A stream that failed to open also fails the check below.
    const std::filesystem::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    // std::filesystem::rename replaces an existing file at `path`.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

void DemoSite::WriteDirdata(const std::filesystem::path& path) const {
    WriteWhole(path, DirdataXml());
}

std::string DemoSite::DamagedDirdataXml() const {
    return demo::DamagedDirdataXml(BaseUrl());
}

void DemoSite::WriteDamagedDirdata(const std::filesystem::path& path) const {
    WriteWhole(path, DamagedDirdataXml());
}

std::vector<DemoSubmission> DemoSite::Submissions() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_submissions;
}

// Counts every submission since the last ClearRecords(), including those received before the call.
// The predicate is checked first, so a count already reached, or a count of 0, returns true at
// once.
bool DemoSite::WaitForSubmissions(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_submissionSignal.wait_for(lock, timeout, [&] { return m_submissions.size() >= count; });
}

std::size_t DemoSite::RequestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_requestCounts.find(path);
    return found == m_requestCounts.end() ? 0 : found->second;
}

std::size_t DemoSite::TotalRequestCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t total = 0;
    for (const auto& [path, count] : m_requestCounts) {
        total += count;
    }
    return total;
}

// The hold and stop flags are left as they are; only the records are cleared.
void DemoSite::ClearRecords() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_submissions.clear();
    m_requestCounts.clear();
}

} // namespace vantorel::demo
