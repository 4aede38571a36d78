/*
 * Relays between the session and the browser: Follow wires page events to the session, FillPage
 * hands fill results back to it, and ReadAnswerPage pairs the page source with the headers and
 * address it came with.
 */
#include "browser/BrowserPage.h"

namespace vantorel {

void BrowserPage::Follow(SubmissionSession& session) {
    m_session = &session;
    m_driver.signal_submitted().connect([this] { m_session->OnEvent(); });
}

void BrowserPage::NavigateFromDatabase(const std::string& address, const std::string& directory) {
    if (m_onDatabaseNavigation) {
        m_onDatabaseNavigation();
    }
    // The handler runs first, so it sees the old page still shown.
    m_browser.NavigateFromDatabase(address, directory);
}

void BrowserPage::FillPage(const std::string& planJson) {
    m_driver.Fill(planJson, [this](const FillResult& result) {
        // A fill that finishes before any Follow call is dropped.
        if (m_session != nullptr) {
            m_session->OnPageFilled(result);
        }
    });
}

void BrowserPage::ReadAnswerPage(AnswerPage done) {
    // Read with the source, from the same page: it may name the page's encoding.
    const std::string contentType = m_driver.ContentType();
    // Taken now, not when the asynchronous read answers, so that a later navigation cannot change
    // it.
    const std::string address = m_browser.GetUri();
    m_driver.GetPageSource([done = std::move(done), contentType, address](bool ok, const std::string& source) {
        done(ok, source, contentType, address);
    });
}

} // namespace vantorel
