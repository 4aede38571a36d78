#pragma once

// A real WebKitWebView in an off-screen window with a PageDriver attached, and
// a real HTTP server on 127.0.0.1 that serves the pages a test gives it and
// records what forms post to it.

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/FillPlan.h"
#include "browser/PageDriver.h"
#include "support/GuiTestSupport.h"
#include "support/TestHttpServer.h"

namespace vantorel::test {

// One item of a fill plan, and the plan's JSON as the program writes it
// (FillPlanToJson): the page driver is tested with what the program sends.
using PlanItem = FillStep;
inline std::string PlanJson(const FillPlan& items) {
    return FillPlanToJson(items);
}

struct PostedForm {
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> fields;
};

class PageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pages to serve under a path; register before Load.
    void Serve(const std::string& path, const std::string& body, const std::string& contentType = "text/html");
    // Loads a served page and waits until it has finished loading.
    void Load(const std::string& path);
    // Fills the page and waits for the result.
    FillResult Fill(const std::vector<PlanItem>& items);
    // Runs a script in the page's own world; gives its result as text.
    std::string RunPageScript(const std::string& script);
    // Submits a form as the user would (a trusted submit event), from the
    // page's own world, and waits until the answer page has loaded.
    void SubmitAndWait(const std::string& formId);
    // The value of the element with this id, read by the page's own world.
    std::string ValueOf(const std::string& id);
    std::vector<PostedForm> Posts();
    // Page source through the driver, waited for.
    bool PageSource(std::string& bytes);

    TestHttpServer m_server;
    std::unique_ptr<Gtk::OffscreenWindow> m_window;
    WebKitWebView* m_view = nullptr;
    std::unique_ptr<PageDriver> m_driver;
    int m_submitted = 0;
    int m_loadsFinished = 0;

private:
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    std::mutex m_mutex;
    std::map<std::string, std::pair<std::string, std::string>> m_pages;
    std::vector<PostedForm> m_posts;
};

} // namespace vantorel::test
