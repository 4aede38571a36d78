/*
 * Runs each test against a real web view and a local HTTP server, and turns the driver's
 * asynchronous callbacks into blocking calls by pumping the main loop until a flag set by the
 * callback changes. SetUp sends every GET and POST to one handler that records each POST and
 * answers from the pages given to Serve. Load and SubmitAndWait take m_loadsFinished first, so
 * each waits for a load that finished after its own action. TearDown drops the driver, then the
 * window, then stops the server.
 */
#include "PageTestFixture.h"

#include "automation/JsonString.h"
#include "support/PageScript.h"

namespace vantorel::test {

void PageTest::SetUp() {
    // The handler shares m_pages and m_posts with Serve and Posts, so it touches them only under
    // m_mutex.
    auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (request.method == "POST") {
            // A multimap keeps every value of a repeated field name.
            PostedForm posted{request.path, request.body, {}};
            for (const auto& [key, value] : request.params) {
                posted.fields.emplace(key, value);
            }
            m_posts.push_back(posted);
        }
        // A served path answers either method; an unserved POST still gets a page, so a submit
        // ends in a finished load that SubmitAndWait can see.
        const auto page = m_pages.find(request.path);
        if (page != m_pages.end()) {
            response.set_content(page->second.first, page->second.second);
        } else if (request.method == "POST") {
            response.set_content("<html><body>answer</body></html>", "text/html");
        } else {
            response.status = 404;
        }
    };
    // One request per connection: otherwise stopping the server waits for
    // WebKit's idle keep-alive connections to time out.
    m_server.Server().set_keep_alive_max_count(1);
    m_server.Server().Get(".*", answer);
    m_server.Server().Post(".*", answer);
    m_server.Start();

    m_window = std::make_unique<Gtk::OffscreenWindow>();
    m_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // The fixture itself is the signal's user data, so it has to outlive the view.
    g_signal_connect(m_view, "load-changed", G_CALLBACK(&PageTest::OnLoadChanged), this);
    m_window->add(*Glib::wrap(GTK_WIDGET(m_view)));
    m_window->set_default_size(800, 600);
    m_window->show_all();

    m_driver = std::make_unique<PageDriver>(m_view);
    m_driver->signal_submitted().connect([this] { ++m_submitted; });
}

void PageTest::TearDown() {
    m_driver.reset();
    m_window.reset();
    m_server.Stop();
}

// Only the finished event is counted, so waiters compare the count with its earlier value.
void PageTest::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) {
        ++static_cast<PageTest*>(self)->m_loadsFinished;
    }
}

void PageTest::Serve(const std::string& path, const std::string& body, const std::string& contentType) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pages[path] = {body, contentType};
}

void PageTest::Load(const std::string& path) {
    const int before = m_loadsFinished;
    webkit_web_view_load_uri(m_view, m_server.Url(path).c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_loadsFinished > before; })) << "page did not load: " << path;
}

FillResult PageTest::Fill(const std::vector<PlanItem>& items) {
    bool done = false;
    FillResult result;
    m_driver->Fill(PlanJson(items), [&](const FillResult& r) {
        result = r;
        done = true;
    });
    // EXPECT rather than ASSERT lets the result still be returned; a failed fill prints its error
    // text.
    EXPECT_TRUE(PumpUntil([&] { return done; })) << "the fill did not finish";
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

std::string PageTest::RunPageScript(const std::string& script) {
    return vantorel::test::RunPageScript(m_view, script);
}

void PageTest::SubmitAndWait(const std::string& formId) {
    const int before = m_loadsFinished;
    // ToJsonString turns the id into a script string literal, so any id stays data; the trailing
    // 'sent' gives the script a result.
    RunPageScript("document.getElementById(" + ToJsonString(formId) + ").requestSubmit(); 'sent'");
    ASSERT_TRUE(PumpUntil([&] { return m_loadsFinished > before; })) << "no answer page after submitting " << formId;
}

std::string PageTest::ValueOf(const std::string& id) {
    return RunPageScript("document.getElementById(" + ToJsonString(id) + ").value");
}

std::vector<PostedForm> PageTest::Posts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy taken under the lock, so the caller can read it while later posts are appended.
    return m_posts;
}

bool PageTest::PageSource(std::string& bytes) {
    bool done = false;
    bool ok = false;
    m_driver->GetPageSource([&](bool sourceOk, std::string source) {
        ok = sourceOk;
        bytes = std::move(source);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; })) << "no page source";
    return ok;
}

} // namespace vantorel::test
