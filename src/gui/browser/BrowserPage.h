#pragma once

#include <functional>
#include <string>

#include "browser/CBrowserCtrl.h"
#include "browser/PageDriver.h"
#include "session/SubmissionSession.h"

namespace vantorel {

// The page as the session sees it: the embedded browser and the page driver
// that fills it, hooks its form and reads the answer. Learning and the checks
// reach the page through this too.
class BrowserPage : public SessionPage {
public:
    // webData: where the engine keeps website data (ProgramWebContext).
    explicit BrowserPage(const std::filesystem::path& webData) : m_browser(webData) {}
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    // Sends the page's events to the session: fills done, forms submitted.
    void Follow(SubmissionSession& session);
    // Called before a directory's page is opened from the database.
    void SetDatabaseNavigationHandler(std::function<void()> handler) { m_onDatabaseNavigation = std::move(handler); }

    CBrowserCtrl& Browser() { return m_browser; }
    PageDriver& Driver() { return m_driver; }

    // SessionPage
    void Navigate(const std::string& address) override { m_browser.Navigate(address); }
    void NavigateFromDatabase(const std::string& address, const std::string& directory) override;
    std::string PageAddress() const override { return m_browser.GetUri(); }
    bool PageComplete() const override { return m_browser.GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE; }
    bool PageIsHtml() const override { return m_driver.IsHtmlDocument(); }
    void FillPage(const std::string& planJson) override;
    void ReadAnswerPage(AnswerPage done) override;

private:
    CBrowserCtrl m_browser;
    PageDriver m_driver{m_browser.GetWebView()};
    SubmissionSession* m_session = nullptr;
    std::function<void()> m_onDatabaseNavigation;
};

} // namespace vantorel
