#pragma once

// The whole program's page automation end to end: the real main window with
// its WebKit browser, a data folder of its own, and the demo directory site on
// 127.0.0.1 whose pages the window fills and whose answers it checks.

#include "demo-site/DemoSite.h"
#include "profiles/CProfile.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::test {

// The two stored profiles. Acme is current at start; its texts hold markup
// characters, quotes and non-ASCII letters, which must reach the page as they are.
CProfile AcmeProfile();
CProfile BravoProfile();

class E2eTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The state file: Acme current, Acme and Bravo stored, nothing sent.
    std::string InitialStateFile() const;

    // Creates and shows the main window on the given clock and waits for the
    // start page (the site's page at m_startPath).
    void StartWindow(const Clock& clock);
    void StartWindow() { StartWindow(m_clock); }
    // Chooses a directory in the list as the user does, then waits until its
    // page has loaded and the automatic fill has finished, which must have worked.
    void ChooseDirectory(const std::string& directory);
    // The button as the user presses it.
    void PressFillButton();
    // Runs a script in the page's own world and gives its result as text.
    std::string RunPageScript(const std::string& script);
    // The value of the page element with this id, as the page sees it.
    std::string PageValue(const std::string& id);
    // Clicks a button of the page, as the user's click would reach the page.
    void ClickInPage(const std::string& buttonId);
    // The same for the demo site's page at this path.
    bool WaitForPage(const std::string& path) { return WaitForAddress(m_site.Url(path)); }
    // The user goes back to the page before and presses the fill button there.
    void GoBackAndRefill(const std::string& path);
    // Clicks the submission form's button and waits until the page has
    // reported the submission and the answer page (at answerPath) has loaded.
    void SubmitAndWaitForAnswer(const std::string& answerPath = "/answer/ok");

    demo::DemoSite m_site;
    SteadyClock m_steadyClock;
    std::string m_startPath = "/";
};

} // namespace vantorel::test
