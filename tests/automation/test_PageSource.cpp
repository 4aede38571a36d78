// The shown page's source for the success check, and whether it is HTML.

#include "PageTestFixture.h"

namespace vantorel::test {
namespace {

struct SourceCase {
    const char* what;
    std::string bytes;
    const char* contentType;
    bool html;
};

TEST_F(PageTest, PageSourceIsTheBytesTheServerSent) {
    const std::vector<SourceCase> cases = {
        {"windows-1252 HTML",
         "<html><head><meta charset=\"windows-1252\"></head><body>Caf\xE9 \x80 \x93quoted\x94 \xFF</body></html>",
         "text/html; charset=windows-1252", true},
        {"UTF-8 HTML", "<html><body>Thank you \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC</body></html>", "text/html", true},
        {"XHTML", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>ok</body></html>",
         "application/xhtml+xml", true},
        {"HTML with a zero byte", std::string("<html><body>before\0after</body></html>", 38), "text/html", true},
        {"plain text", "Thank you. \xFE\xFF", "text/plain", false},
        {"empty HTML", "", "text/html", true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string path = "/page" + std::to_string(i);
        Serve(path, cases[i].bytes, cases[i].contentType);
        Load(path);
        std::string bytes = "not read";
        EXPECT_TRUE(PageSource(bytes));
        EXPECT_EQ(cases[i].bytes, bytes);
        EXPECT_EQ(cases[i].html, m_driver->IsHtmlDocument());
        EXPECT_EQ(cases[i].contentType, m_driver->ContentType());
    }
}

TEST_F(PageTest, TheAnswerToASubmittedFormIsTheSource) {
    const std::string answer = "<html><body>Your site was <b>added</b>.\r\n</body></html>";
    Serve("/form", R"(<form id="f" method="post" action="/added"><input name="site"></form>)");
    Serve("/added", answer);
    Load("/form");
    Fill({{"site", 0, "x"}});
    SubmitAndWait("f");
    std::string bytes;
    EXPECT_TRUE(PageSource(bytes));
    EXPECT_EQ(answer, bytes);
    EXPECT_TRUE(m_driver->IsHtmlDocument());
}

TEST_F(PageTest, AViewThatShowsNoPageHasNoSource) {
    std::string bytes = "not read";
    EXPECT_FALSE(PageSource(bytes));
    EXPECT_EQ("", bytes);
    EXPECT_FALSE(m_driver->IsHtmlDocument());
    EXPECT_EQ("", m_driver->ContentType());
}

// The main window may go away while WebKit still works for it: what was asked
// for is then dropped, and a later driver on the same view works as before.
TEST_F(PageTest, ADriverThatIsGoneGetsNoCallbacks) {
    Serve("/form", R"(<form id="f" method="post" action="/sent"><input name="site"></form>)");
    Load("/form");
    bool fillCalled = false;
    bool sourceCalled = false;
    m_driver->Fill(PlanJson({{"site", 0, "x"}}), [&](const FillResult&) { fillCalled = true; });
    m_driver->GetPageSource([&](bool, std::string) { sourceCalled = true; });
    m_driver.reset();

    m_driver = std::make_unique<PageDriver>(m_view);
    m_driver->signal_submitted().connect([this] { ++m_submitted; });
    std::string bytes;
    EXPECT_TRUE(PageSource(bytes));
    EXPECT_TRUE(Fill({{"site", 0, "y"}}).hooked);
    EXPECT_FALSE(fillCalled);
    EXPECT_FALSE(sourceCalled);
    SubmitAndWait("f");
    EXPECT_EQ(1, m_submitted);
}

// The browser widget may be destroyed before the driver: a pending fill then
// ends in failure, and so does a request for the page source.
TEST_F(PageTest, ADriverMayOutliveItsBrowserWidget) {
    Serve("/form", R"(<form id="f" method="post" action="/sent"><input name="site"></form>)");
    Load("/form");
    bool fillCalled = false;
    FillResult result;
    m_driver->Fill(PlanJson({{"site", 0, "x"}}), [&](const FillResult& r) {
        result = r;
        fillCalled = true;
    });
    m_window.reset();
    ASSERT_TRUE(PumpUntil([&] { return fillCalled; }));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    std::string bytes;
    EXPECT_FALSE(PageSource(bytes));
    m_driver.reset();
}

} // namespace
} // namespace vantorel::test
