/*
 * Prepares each main-window test: routes on the local server, the start-page environment variable
 * pointing at it, and a default database written to the data folder. The /submit/ handler runs on
 * the server's thread, so it records paths under m_mutex, and RequestedPaths copies them under the
 * same lock. WaitForPage is the readiness check tests use after navigating.
 */
#include "MainDialogFixture.h"

#include "support/GuiTestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace vantorel::test {

void MainDialogFixture::SetUp() {
    m_server.Server().Get("/start", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p>start</p></body></html>", "text/html");
    });
    // The pattern is a regular expression, so any path under /submit/ lands here, whatever its
    // directory, category or subcategory parts. Each answer is a page with a form holding an input
    // named url.
    m_server.Server().Get(R"(/submit/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_paths.push_back(req.path);
        }
        res.set_content("<html><body><form><input name='url'></form></body></html>", "text/html");
    });
    m_server.Start();
    ::setenv("VANTOREL_START_PAGE", m_server.Url("/start").c_str(), 1);
    WriteDatabase(DefaultDatabase());
}

void MainDialogFixture::TearDown() {
    // The base class is torn down first, so the window is gone before the server it loads from
    // stops.
    WindowTest::TearDown();
    m_server.Stop();
}

std::string MainDialogFixture::DefaultDatabase() const {
    const std::string base = m_server.Url("/submit/");
    auto directory = [&](const std::string& name, const std::string& path) {
        // Both variables have only an unconditional "none", so directory("B c", "b") always
        // submits to /submit/b/none/none, whatever the profile.
        return "<directory name='" + name + "' submiturl='" + base + path +
               "/CAT/SUB' onsubmit='Thanks'>"
               "<variable name='CAT'><cond value='none'/></variable>"
               "<variable name='SUB'><cond value='none'/></variable></directory>";
    };
    // The variables take the profile's category and subcategory when it has them.
    auto withConds = [&](const std::string& name, const std::string& path) {
        // For a profile with category Arts and subcategory Painting, this gives
        // /submit/a/arts/painting. Category Business with any other subcategory gives
        // /submit/a/business/none.
        return "<directory name='" + name + "' submiturl='" + base + path +
               "/CAT/SUB' onsubmit='Thanks'>"
               "<variable name='CAT'><cond category='Arts' value='arts'/><cond category='Business' "
               "value='business'/><cond value='none'/></variable>"
               "<variable name='SUB'><cond subcategory='Painting' value='painting'/><cond value='none'/></variable>"
               "</directory>";
    };
    // The name "A" appears twice, at paths a and a2, so the database holds a duplicate directory
    // name in the order A, B c, A.
    return "<?xml version='1.0'?><r>" + withConds("A", "a") + directory("B c", "b") + withConds("A", "a2") + "</r>";
}

bool MainDialogFixture::StateFileExists() const {
    return std::filesystem::exists(m_data / "sv.dat");
}

bool MainDialogFixture::WaitForPage(const std::string& uri) {
    // The window is usable once the database read at start-up is in as well.
    return PumpUntil([&] {
        // All three must hold together: the load complete, the expected address, and the start-up
        // database read finished.
        return m_dialog->Parts().page.Browser().GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE &&
               m_dialog->Parts().page.Browser().GetUri() == uri && m_dialog->Parts().session.DatabaseReady();
    });
}

std::vector<std::string> MainDialogFixture::RequestedPaths() {
    // Returns a copy taken under the lock, so callers never read the vector while the server
    // thread appends.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
}

} // namespace vantorel::test
