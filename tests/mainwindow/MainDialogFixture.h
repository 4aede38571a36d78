#pragma once

#include "support/TestHttpServer.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantorel::test {

// A data folder, a local web server with a start page and submission pages
// that record what was asked of them, and the real main window on top.
class MainDialogFixture : public WindowTest {
protected:
    MainDialogFixture() : WindowTest(1000) {}

    void SetUp() override;
    void TearDown() override;

    // The database: directories A, "B c", A (twice) whose submission pages
    // live on the local server under /submit/<directory>/<category>/<subcategory>.
    std::string DefaultDatabase() const;
    bool StateFileExists() const;
    // Creates and shows the main window and waits for the start page.
    void StartWindow() { StartWindowAt(m_server.Url("/start")); }
    bool WaitForPage(const std::string& uri);
    std::vector<std::string> RequestedPaths();

    TestHttpServer m_server;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

} // namespace vantorel::test
