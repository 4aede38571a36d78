// Filling the page: which element each item reaches and what arrives in it.

#include "PageTestFixture.h"

namespace vantorel::test {
namespace {

// Values that would break a script if they were pasted into its text.
const std::vector<std::string> kAwkwardValues = {
    "plain",
    "double \" and single ' quotes",
    "back\\slash \\\" \\u0041 \\n",
    "</script><script>window.injected = 1;</script>",
    "line\xE2\x80\xA8separator and paragraph\xE2\x80\xA9separator",
    "Gr\xC3\xBC\xC3\x9F"
    "e, \xE6\x97\xA5\xE6\x9C\xAC, \xF0\x9F\x98\x80",
    "${window.injected = 2} `tick` '+(window.injected = 3)+'",
    "",
};

std::string FormWithInputs(size_t count) {
    std::string page = "<html><head><meta charset='utf-8'></head><body><form id='f' method='post' action='/sent'>";
    for (size_t i = 0; i < count; ++i) {
        page += "<input type='text' name='v" + std::to_string(i) + "'>";
    }
    return page + "<textarea name='notes' id='notes'></textarea></form></body></html>";
}

TEST_F(PageTest, AwkwardValuesArriveExactlyInThePageAndInThePostedForm) {
    Serve("/form", FormWithInputs(kAwkwardValues.size()));
    Load("/form");
    std::vector<PlanItem> plan;
    for (size_t i = 0; i < kAwkwardValues.size(); ++i) {
        plan.push_back({"v" + std::to_string(i), 0, kAwkwardValues[i]});
    }
    const std::string multiLine = "first line\nsecond \"line\"\n\\ third </script>";
    plan.push_back({"notes", 0, multiLine});

    const FillResult result = Fill(plan);
    EXPECT_EQ(static_cast<int>(plan.size()), result.filled);
    EXPECT_EQ(0, result.skipped);
    EXPECT_TRUE(result.hooked);
    for (size_t i = 0; i < kAwkwardValues.size(); ++i) {
        EXPECT_EQ(kAwkwardValues[i], RunPageScript("document.getElementsByName('v" + std::to_string(i) + "')[0].value"))
            << "value " << i;
    }
    EXPECT_EQ(multiLine, ValueOf("notes"));
    EXPECT_EQ("undefined", RunPageScript("String(window.injected)"));

    SubmitAndWait("f");
    const auto posts = Posts();
    ASSERT_EQ(1u, posts.size());
    for (size_t i = 0; i < kAwkwardValues.size(); ++i) {
        const auto field = posts[0].fields.find("v" + std::to_string(i));
        ASSERT_NE(posts[0].fields.end(), field) << "field " << i;
        EXPECT_EQ(kAwkwardValues[i], field->second) << "field " << i;
    }
    // Text areas send their line breaks as CR LF.
    const auto notes = posts[0].fields.find("notes");
    ASSERT_NE(posts[0].fields.end(), notes);
    EXPECT_EQ("first line\r\nsecond \"line\"\r\n\\ third </script>", notes->second);
    EXPECT_EQ(1, m_submitted);
}

} // namespace
} // namespace vantorel::test
