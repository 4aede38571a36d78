// The hooked form: which form reports its submission, and that nothing else can.

#include "PageTestFixture.h"

namespace vantorel::test {
namespace {

// Form a holds an input and a textarea, form b holds an input and a select, and "outside" belongs
// to no form, so each test can choose which form holds the last element filled.
const char* const kTwoForms = R"(<html><head><meta charset="utf-8"></head><body>
<form id="a" method="post" action="/a"><input name="first"><textarea name="second"></textarea></form>
<form id="b" method="post" action="/b"><input name="third"><select name="choice"><option>x</option></select></form>
<input name="outside">
</body></html>)";

TEST_F(PageTest, OnlyTheFormOfTheLastElementFilledReportsItsSubmission) {
    Serve("/forms", kTwoForms);
    Load("/forms");
    // "third" is filled last, so the hook ends up on form b even though form a was filled first.
    const FillResult result = Fill({{"first", 0, "1"}, {"third", 0, "3"}});
    EXPECT_EQ(2, result.filled);
    EXPECT_TRUE(result.hooked);
    SubmitAndWait("a");
    EXPECT_EQ(0, m_submitted);

    // A fresh load gives a fresh document with no hook, so the fill has to run again before
    // submitting b.
    Load("/forms");
    Fill({{"first", 0, "1"}, {"third", 0, "3"}});
    SubmitAndWait("b");
    EXPECT_EQ(1, m_submitted);
    // The server's post list builds up across loads: index 0 is form a's post and index 1 is form
    // b's.
    const auto posts = Posts();
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ("/b", posts[1].path);
}

TEST_F(PageTest, ASelectListNeitherTakesAValueNorMovesTheHook) {
    Serve("/forms", kTwoForms);
    Load("/forms");
    // The select is skipped and keeps its value, so the textarea in form a is the last element
    // filled and form a keeps the hook.
    const FillResult result = Fill({{"second", 0, "text"}, {"choice", 0, "y"}});
    EXPECT_EQ(1, result.filled);
    EXPECT_EQ(1, result.skipped);
    EXPECT_EQ("x", RunPageScript("document.getElementsByName('choice')[0].value"));
    SubmitAndWait("b");
    EXPECT_EQ(0, m_submitted);

    Load("/forms");
    Fill({{"second", 0, "text"}, {"choice", 0, "y"}});
    SubmitAndWait("a");
    EXPECT_EQ(1, m_submitted);
}

TEST_F(PageTest, LastElementFilledOutsideAnyFormLeavesNoFormHooked) {
    Serve("/forms", kTwoForms);
    Load("/forms");
    // The last element filled is outside every form, so no form is hooked, not even form a, whose
    // input was filled first.
    const FillResult result = Fill({{"first", 0, "1"}, {"outside", 0, "o"}});
    EXPECT_EQ(2, result.filled);
    EXPECT_FALSE(result.hooked);
    SubmitAndWait("a");
    EXPECT_EQ(0, m_submitted);
}

// The page's own handler, set by its markup or by its script, would stop the
// submission; once the form is hooked it no longer runs.
TEST_F(PageTest, ThePagesOwnOnsubmitNoLongerRunsAndTheFormIsSent) {
    // The first page sets the blocking handler in its markup and the second sets it from script;
    // both must end with the form sent.
    const std::vector<std::string> pages = {
        R"(<form id="f" method="post" action="/sent" onsubmit="window.ran = true; return false;">
           <input name="site"></form>)",
        R"(<form id="f" method="post" action="/sent"><input name="site"></form>
           <script>document.forms[0].onsubmit = function () { window.ran = true; return false; };</script>)",
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        Serve("/own", pages[i]);
        Load("/own");
        EXPECT_TRUE(Fill({{"site", 0, "value " + std::to_string(i)}}).hooked);
        // Hooking clears the page's handler, so the property reads as null.
        EXPECT_EQ("null", RunPageScript("String(document.forms[0].onsubmit)"));
        SubmitAndWait("f");
        // Posts and m_submitted both build up across the loop, so iteration i expects i + 1 of
        // each.
        ASSERT_EQ(i + 1, Posts().size());
        EXPECT_EQ("value " + std::to_string(i), Posts()[i].fields.find("site")->second);
        EXPECT_EQ(static_cast<int>(i + 1), m_submitted);
    }
}

TEST_F(PageTest, FillingTwiceReportsEachSubmissionOnce) {
    Serve("/form", R"(<form id="f" method="post" action="/sent"><input name="site"></form>)");
    Load("/form");
    EXPECT_TRUE(Fill({{"site", 0, "one"}}).hooked);
    // A second fill of the same form hooks it again, but the submission below is still reported
    // only once.
    EXPECT_TRUE(Fill({{"site", 0, "two"}}).hooked);
    EXPECT_EQ("two", RunPageScript("document.forms[0].site.value"));
    SubmitAndWait("f");
    EXPECT_EQ(1, m_submitted);
}

TEST_F(PageTest, AFormSentByThePagesScriptWithoutASubmitEventIsNotNoticed) {
    Serve("/form", R"(<form id="f" method="post" action="/sent"><input name="site"></form>)");
    Load("/form");
    Fill({{"site", 0, "x"}});
    const int before = m_loadsFinished;
    // Calling submit() from script sends the form without firing a submit event. Because of that,
    // the test waits for the load to finish rather than for a report.
    RunPageScript("document.forms[0].submit(); 'sent'");
    ASSERT_TRUE(PumpUntil([&] { return m_loadsFinished > before; }));
    EXPECT_EQ(1u, Posts().size());
    EXPECT_EQ(0, m_submitted);
}

TEST_F(PageTest, ANewDriverOnTheSameViewHooksTheFormAgain) {
    Serve("/form", R"(<form id="f" method="post" action="/sent"><input name="site"></form>)");
    Load("/form");
    Fill({{"site", 0, "x"}});
    // Assigning to m_driver destroys the old driver. The new one has to connect its own signal and
    // fill again before a submission is reported, once.
    m_driver = std::make_unique<PageDriver>(m_view);
    m_driver->signal_submitted().connect([this] { ++m_submitted; });
    EXPECT_TRUE(Fill({{"site", 0, "y"}}).hooked);
    SubmitAndWait("f");
    EXPECT_EQ(1, m_submitted);
}

} // namespace
} // namespace vantorel::test
