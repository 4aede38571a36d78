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

// As in the document's collection of all elements: an element counts when its
// id equals the name, or its name does and it is an element that HTML names.
TEST_F(PageTest, AnItemReachesTheIndexthElementOfItsNameOrIdInDocumentOrder) {
    Serve("/names", R"(<html><body>
<input id="n0" name="field"><div name="field"></div><input id="field"><p id="field"></p>
<input id="n3" name="field">
</body></html>)");
    Load("/names");
    const FillResult result = Fill({{"field", 1, "second"},
                                    {"field", 0, "first"},
                                    {"field", 2, "paragraph"},
                                    {"field", 3, "fourth"},
                                    {"field", 4, "beyond"},
                                    {"field", -1, "negative"},
                                    {"missing", 0, "none"}});
    EXPECT_EQ(3, result.filled);
    EXPECT_EQ(4, result.skipped) << "a paragraph, two indexes out of range and a missing name";
    EXPECT_EQ("first", ValueOf("n0"));
    EXPECT_EQ("second", RunPageScript("document.querySelectorAll('input')[1].value"));
    EXPECT_EQ("fourth", ValueOf("n3"));
    EXPECT_FALSE(result.hooked);
}

TEST_F(PageTest, AFileInputRefusesItsValueWithoutStoppingTheOthers) {
    Serve("/file", R"(<form id="f" method="post" action="/sent" enctype="multipart/form-data">
<input name="before" id="before"><input type="file" name="upload"><textarea name="after" id="after"></textarea>
</form>)");
    Load("/file");
    const FillResult result = Fill({{"before", 0, "b"}, {"upload", 0, "/etc/passwd"}, {"after", 0, "a"}});
    EXPECT_EQ(2, result.filled);
    EXPECT_EQ(1, result.refused);
    EXPECT_EQ("b", ValueOf("before"));
    EXPECT_EQ("a", ValueOf("after"));
    EXPECT_EQ("", RunPageScript("document.getElementsByName('upload')[0].value"));
    EXPECT_TRUE(result.hooked);
}

TEST_F(PageTest, ElementsInsideFramesAreNotFound) {
    Serve("/frame", R"(<input id="x" name="y">)");
    Serve("/framed", R"(<html><body><iframe src="/frame"></iframe>
<iframe srcdoc="<input id='x' name='y'>"></iframe></body></html>)");
    Load("/framed");
    const FillResult result = Fill({{"x", 0, "1"}, {"y", 0, "2"}, {"x", 1, "3"}});
    EXPECT_EQ(0, result.filled);
    EXPECT_EQ(3, result.skipped);
    EXPECT_EQ("|", RunPageScript("Array.from(document.querySelectorAll('iframe'), "
                                 "f => f.contentDocument.getElementById('x').value).join('|')"));
}

// Like React: the page keeps its own copy of each value, learns of changes only
// from input events, and ignores an event when the value did not change since
// its script last set it. It sends its copy, not the form.
const char* const kStatefulPage = R"(<html><head><meta charset="utf-8"></head><body>
<form id="f"><input name="site" id="site"><textarea name="notes" id="notes"></textarea></form>
<script>
const state = {site: '', notes: ''};
for (const element of document.querySelectorAll('input, textarea')) {
    const native = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), 'value');
    let tracked = '';
    Object.defineProperty(element, 'value', {
        get() { return native.get.call(this); },
        set(value) { tracked = String(value); native.set.call(this, value); },
    });
    element.addEventListener('input', () => {
        const now = native.get.call(element);
        if (now !== tracked) {
            tracked = now;
            state[element.name] = now;
        }
    });
}
document.getElementById('f').addEventListener('submit', event => {
    event.preventDefault();
    fetch('/state', {method: 'POST', body: JSON.stringify(state)});
});
</script></body></html>)";

TEST_F(PageTest, APageThatKeepsItsOwnStateLearnsTheValuesAsTyped) {
    Serve("/stateful", kStatefulPage);
    Load("/stateful");
    EXPECT_EQ(2, Fill({{"site", 0, "http://example.org/"}, {"notes", 0, "two\nlines"}}).filled);
    RunPageScript("document.getElementById('f').requestSubmit(); 'sent'");
    ASSERT_TRUE(PumpUntil([&] { return !Posts().empty(); }));
    EXPECT_EQ("/state", Posts()[0].path);
    EXPECT_EQ(R"({"site":"http://example.org/","notes":"two\nlines"})", Posts()[0].body);
    EXPECT_EQ(1, m_submitted);
}

TEST_F(PageTest, APlanThatIsNotAListFillsNothingAndSaysWhy) {
    Serve("/form", FormWithInputs(1));
    Load("/form");
    for (const std::string plan : {"not json", "{\"name\":\"v0\",\"index\":0,\"value\":\"x\"}"}) {
        bool done = false;
        FillResult result;
        m_driver->Fill(plan, [&](const FillResult& r) {
            result = r;
            done = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        EXPECT_FALSE(result.ok) << plan;
        EXPECT_FALSE(result.error.empty()) << plan;
    }
    EXPECT_EQ("", RunPageScript("document.getElementsByName('v0')[0].value"));
}

TEST_F(PageTest, BytesThatAreNotUtf8ArriveAsReplacementCharacters) {
    Serve("/form", FormWithInputs(1));
    Load("/form");
    EXPECT_EQ(1, Fill({{"v0", 0, "caf\xE9 \xFF\xFE ok"}}).filled);
    EXPECT_EQ("caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD ok",
              RunPageScript("document.getElementsByName('v0')[0].value"));
}

// A profile's variants: the page takes the text the program chose for each
// field's maxlength, and says which one it took.
TEST_F(PageTest, EachFieldTakesTheTextChosenForItsMaxLength) {
    Serve("/limits", R"(<html><body><form>
<input id="free"><input id="wide" maxlength="12"><input id="narrow" maxlength="6">
<input id="tiny" maxlength="3"><textarea id="area" maxlength="9"></textarea><input id="plain">
</form></body></html>)");
    Load("/limits");
    CProfile profile;
    profile.m_strLinkTitle = "Own title";
    profile.m_strEmail = "a@b.c";
    ProfileExtras extras;
    extras.titleVariants = {"Second title", "Short"};
    profile.SetExtras(extras);
    std::vector<DirectoryItem> items;
    for (const char* name : {"free", "wide", "narrow", "tiny", "area"}) {
        items.push_back(DirectoryItem{name, ControlType::Edit, 0, "#title#"});
    }
    items.push_back(DirectoryItem{"plain", ControlType::Edit, 0, "#email#"});
    // "Beta" sums to 380: of three texts that fit the third is taken (380 % 3
    // = 2), of two the first (380 % 2 = 0).
    const FillPlan plan = BuildFillPlan(items, profile, "Beta");
    const FillResult result = Fill(plan);
    EXPECT_EQ(6, result.filled);
    EXPECT_EQ(result.choices, (std::vector<int>{2, 2, 2, 0, 0, -1}));
    EXPECT_EQ("Short", ValueOf("free"));
    EXPECT_EQ("Short", ValueOf("wide"));
    EXPECT_EQ("Short", ValueOf("narrow"));
    // Nothing fits three characters: the profile's own goes in (a script's
    // value is not cut; the page's own check would refuse it).
    EXPECT_EQ("Own title", ValueOf("tiny"));
    EXPECT_EQ("Own title", ValueOf("area"));
    EXPECT_EQ("a@b.c", ValueOf("plain"));

    // Another directory, another choice where several fit: "Alpha" sums to 486.
    const FillResult alpha = Fill(BuildFillPlan(items, profile, "Alpha"));
    EXPECT_EQ(alpha.choices, (std::vector<int>{0, 0, 2, 0, 0, -1}));
    EXPECT_EQ("Own title", ValueOf("wide"));
    EXPECT_EQ("Short", ValueOf("narrow"));
    EXPECT_EQ("Own title", ValueOf("area"));
}

} // namespace
} // namespace vantorel::test
