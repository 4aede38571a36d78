#pragma once

// The real main window, with a data folder of its own and one profile, over
// the demo site's hostile directories (and its plain one to turn to after).

#include "demo-site/DemoSite.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vantorel::test {

class HostilePageTest : public WindowTest {
protected:
    static constexpr const char* kProfile = "Site";
    static constexpr const char* kProfileUrl = "http://example.org/";

    void SetUp() override;
    void TearDown() override;

    // Creates and shows the main window and waits for the start page.
    void StartWindow();
    // Waits until the browser shows the site's page at this path (with its
    // query) and has finished loading it.
    bool WaitForPage(const std::string& pathAndQuery, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The user sends the page's form, then waits for the window to hear of it.
    void UserSubmits();
    // Whether the profile holds the directory as sent, and its list entry says so.
    bool MarkedSent(const std::string& directory);

    demo::DemoSite m_site;
};

} // namespace vantorel::test
