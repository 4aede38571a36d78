#include "automation/FillPlan.h"
#include "automation/JsonString.h"
#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace vantorel {
namespace {

// A small strict JSON reader: just enough to read a fill plan back the way
// JSON.parse would, and to refuse what JSON.parse refuses.

// Reads the string literal at pos (its opening quote) and leaves pos after it.
std::optional<std::string> ReadJsonString(std::string_view json, std::size_t& pos);

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<uint32_t> ReadHex4(std::string_view json, std::size_t& pos) {
    if (pos + 4 > json.size()) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = json[pos++];
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// After "\u": one code unit, or a surrogate pair written as two escapes.
std::optional<uint32_t> ReadUnicodeEscape(std::string_view json, std::size_t& pos) {
    const auto first = ReadHex4(json, pos);
    if (!first || (*first >= 0xDC00 && *first <= 0xDFFF)) {
        return std::nullopt;
    }
    if (*first < 0xD800 || *first > 0xDBFF) {
        return first;
    }
    if (json.substr(pos, 2) != "\\u") {
        return std::nullopt;
    }
    pos += 2;
    const auto second = ReadHex4(json, pos);
    if (!second || *second < 0xDC00 || *second > 0xDFFF) {
        return std::nullopt;
    }
    return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
}

bool Expect(std::string_view json, std::size_t& pos, char c) {
    if (pos < json.size() && json[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<int64_t> ReadInteger(std::string_view json, std::size_t& pos) {
    const bool negative = Expect(json, pos, '-');
    const std::size_t start = pos;
    int64_t value = 0;
    while (pos < json.size() && json[pos] >= '0' && json[pos] <= '9' && pos - start < 12) {
        value = value * 10 + (json[pos++] - '0');
    }
    if (pos == start || (json[start] == '0' && pos - start > 1)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<FillStep> ReadStep(std::string_view json, std::size_t& pos) {
    FillStep step;
    const char* const keys[] = {"name", "index", "value"};
    if (!Expect(json, pos, '{')) {
        return std::nullopt;
    }
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !Expect(json, pos, ',')) {
            return std::nullopt;
        }
        const auto key = ReadJsonString(json, pos);
        if (!key || *key != keys[k] || !Expect(json, pos, ':')) {
            return std::nullopt;
        }
        if (k == 1) {
            const auto index = ReadInteger(json, pos);
            if (!index || *index < INT32_MIN || *index > INT32_MAX) {
                return std::nullopt;
            }
            step.index = static_cast<int32_t>(*index);
            continue;
        }
        const auto text = ReadJsonString(json, pos);
        if (!text) {
            return std::nullopt;
        }
        (k == 0 ? step.name : step.value) = *text;
    }
    if (!Expect(json, pos, '}')) {
        return std::nullopt;
    }
    return step;
}

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[pos]);
        std::size_t length = 0;
        uint32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07u;
        } else {
            return false;
        }
        if (pos + length > bytes.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto byte = static_cast<uint8_t>(bytes[pos + i]);
            if ((byte & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (byte & 0x3Fu);
        }
        const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < shortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::optional<std::string> ReadJsonString(std::string_view json, std::size_t& pos) {
    if (!Expect(json, pos, '"')) {
        return std::nullopt;
    }
    std::string out;
    while (pos < json.size()) {
        const char c = json[pos++];
        if (c == '"') {
            return out;
        }
        if (static_cast<uint8_t>(c) < 0x20) {
            return std::nullopt; // JSON.parse refuses raw control characters
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= json.size()) {
            return std::nullopt;
        }
        const char escape = json[pos++];
        const std::string_view simple = "\"\\/bfnrt";
        const std::string_view meaning = "\"\\/\b\f\n\r\t";
        if (const auto at = simple.find(escape); at != std::string_view::npos) {
            out += meaning[at];
        } else if (escape == 'u') {
            const auto cp = ReadUnicodeEscape(json, pos);
            if (!cp) {
                return std::nullopt;
            }
            AppendUtf8(out, *cp);
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A whole plan as FillPlanToJson writes it; empty on any error or trailing text.
std::optional<FillPlan> ReadFillPlanJson(std::string_view json) {
    std::size_t pos = 0;
    FillPlan plan;
    if (!Expect(json, pos, '[')) {
        return std::nullopt;
    }
    if (!Expect(json, pos, ']')) {
        do {
            auto step = ReadStep(json, pos);
            if (!step) {
                return std::nullopt;
            }
            plan.push_back(*step);
        } while (Expect(json, pos, ','));
        if (!Expect(json, pos, ']')) {
            return std::nullopt;
        }
    }
    if (pos != json.size()) {
        return std::nullopt;
    }
    return plan;
}

std::string Json(std::string_view bytes) {
    return ToJsonString(bytes);
}

std::optional<std::string> ReadBack(const std::string& json) {
    std::size_t pos = 0;
    auto text = ReadJsonString(json, pos);
    if (pos != json.size()) {
        return std::nullopt;
    }
    return text;
}

const std::string kFffd = "\xEF\xBF\xBD";

struct JsonCase {
    const char* label;
    std::string input;
    std::string expected; // the JSON literal, quotes included
};

class JsonStringTable : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTable, EncodesAsExpected) {
    const JsonCase& c = GetParam();
    const std::string json = Json(c.input);
    EXPECT_EQ(json, c.expected);
    EXPECT_TRUE(IsWellFormedUtf8(json));
    ASSERT_TRUE(ReadBack(json).has_value()) << json;
    if (IsWellFormedUtf8(c.input)) {
        EXPECT_EQ(*ReadBack(json), c.input);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, JsonStringTable,
    ::testing::Values(
        JsonCase{"Empty", "", R"("")"}, JsonCase{"Plain", "hello world", R"("hello world")"},
        JsonCase{"Quotes", R"(say "hi")", R"("say \"hi\"")"},
        JsonCase{"Backslashes", R"(C:\dir\ and \")", R"("C:\\dir\\ and \\\"")"},
        JsonCase{"ShortEscapes", "\n\r\t\b\f", R"("\n\r\t\b\f")"},
        JsonCase{"OtherControls", "\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
        JsonCase{"ZeroByte", std::string("a\0b", 3), R"("a\u0000b")"},
        JsonCase{"DeleteIsValidJson", "\x7f", "\"\x7f\""}, JsonCase{"ScriptEnd", "</script><!--", R"("</script><!--")"},
        JsonCase{"Apostrophe", "it's", R"("it's")"},
        JsonCase{"LineAndParagraphSeparators",
                 "a\xE2\x80\xA8"
                 "b\xE2\x80\xA9"
                 "c",
                 R"("a\u2028b\u2029c")"},
        JsonCase{"NeighboursOfTheSeparatorsStayRaw", "\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
        JsonCase{"TwoByteCharacter", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
        JsonCase{"ThreeByteCharacter", "\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
        JsonCase{"FourByteCharacter", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        JsonCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        JsonCase{"Latin1Byte", "caf\xE9", "\"caf" + kFffd + "\""},
        JsonCase{"LoneContinuationBytes", "\x80\xBF", "\"" + kFffd + kFffd + "\""},
        JsonCase{"NeverLeadBytes", "\xC0\xC1\xF5\xFF", "\"" + kFffd + kFffd + kFffd + kFffd + "\""},
        JsonCase{"OverlongSlash", "\xC0\xAF", "\"" + kFffd + kFffd + "\""},
        JsonCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\"" + kFffd + kFffd + kFffd + "\""},
        JsonCase{"EncodedSurrogate", "\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\""},
        JsonCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", "\"" + kFffd + kFffd + kFffd + kFffd + "\""},
        JsonCase{"TruncatedAtTheEnd", "ok\xF0\x9F\x98", "\"ok" + kFffd + "\""},
        JsonCase{"TruncatedBeforeAQuote", "\xE2\x80\"", "\"" + kFffd + "\\\"\""},
        JsonCase{"TruncatedBeforeABackslash", "\xC3\\", "\"" + kFffd + "\\\\\""},
        JsonCase{"TruncatedBeforeAControl", "\xF0\x9F\n", "\"" + kFffd + "\\n\""},
        // The Unicode standard's own example of maximal-subpart replacement.
        JsonCase{"UnicodeMaximalSubparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                 "\"a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d\""}),
    [](const auto& info) { return info.param.label; });

// Random byte strings, weighted towards the bytes that matter: whatever comes
// in, the output is well-formed UTF-8 that a strict reader accepts, holds no raw
// control character or separator, and gives back every well-formed input as is.
TEST(JsonString, AnyBytesGiveValidJson) {
    const unsigned char interesting[] = {'"',  '\\', '\n', 0x00, 0x1F, 0x7F, 0x80, 0xA8, 0xA9, 0xBF, 0xC2,
                                         0xC3, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 'a',  '<'};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, sizeof interesting + 3);
    std::uniform_int_distribution<int> anyByte(0, 255);
    int wellFormedInputs = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        for (int n = length(random); n > 0; --n) {
            const int choice = pick(random);
            input += static_cast<char>(choice < static_cast<int>(sizeof interesting) ? interesting[choice]
                                                                                     : anyByte(random));
        }
        const std::string json = Json(input);
        ASSERT_TRUE(IsWellFormedUtf8(json)) << json;
        ASSERT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
        ASSERT_EQ(json.find("\xE2\x80\xA9"), std::string::npos);
        for (const char c : json) {
            ASSERT_GE(static_cast<unsigned char>(c), 0x20u) << json;
        }
        const auto back = ReadBack(json);
        ASSERT_TRUE(back.has_value()) << json;
        ASSERT_TRUE(IsWellFormedUtf8(*back));
        if (IsWellFormedUtf8(input)) {
            ++wellFormedInputs;
            ASSERT_EQ(*back, input);
        }
    }
    EXPECT_GT(wellFormedInputs, 1000); // the round trip was really exercised
}

TEST(JsonString, AppendsToWhatIsThere) {
    std::string out = "x=";
    AppendJsonString(out, "y");
    EXPECT_EQ(out, R"(x="y")");
}

CProfile FillProfile() {
    CProfile profile;
    profile.m_strUrl = "http://example.org/";
    profile.m_strLinkTitle = "Example \"quoted\"";
    profile.m_strDescription = "Line one\nline two \xE2\x80\xA8 </script>";
    profile.m_strFirstName = "Ada";
    profile.m_strLastName = "Lovelace";
    profile.m_strCategory = "Computers";
    return profile;
}

DirectoryItem Item(std::string name, ControlType type, int32_t index, std::string value) {
    return DirectoryItem{std::move(name), type, index, std::move(value)};
}

TEST(FillPlan, OneStepPerItemInListOrderWithThePlaceholdersReplaced) {
    const std::vector<DirectoryItem> items = {
        Item("url", ControlType::Edit, 0, "#url#"),
        Item("category", ControlType::ComboBox, 0, "#cat#"),
        Item("owner", ControlType::Edit, 0, "#fname# #lname#"),
        Item("email", ControlType::CheckBox, 1, "#URL#"),
        Item("email", ControlType::Edit, 0, ""),
        Item("", ControlType::Edit, -1, "#title#"),
    };
    const FillPlan expected = {
        {"url", 0, "http://example.org/"},
        {"category", 0, "Computers"},
        {"owner", 0, "Ada Lovelace"},
        {"email", 1, "#URL#"},
        {"email", 0, ""},
        {"", -1, "Example \"quoted\""},
    };
    EXPECT_EQ(BuildFillPlan(items, FillProfile()), expected);
}

TEST(FillPlan, EmptyItemListGivesAnEmptyPlan) {
    EXPECT_TRUE(BuildFillPlan(std::vector<DirectoryItem>{}, FillProfile()).empty());
    EXPECT_EQ(FillPlanToJson({}), "[]");
}

TEST(FillPlan, JsonHasTheShapeThePageScriptReads) {
    const FillPlan plan = {{"url", 0, "http://example.org/"}, {"owner", -1, "Ada"}};
    EXPECT_EQ(FillPlanToJson(plan),
              R"([{"name":"url","index":0,"value":"http://example.org/"},{"name":"owner","index":-1,"value":"Ada"}])");
}

TEST(FillPlan, JsonReadsBackExactly) {
    const std::vector<DirectoryItem> items = {
        Item("desc\"ription", ControlType::Edit, 2, "#desc#"),
        Item("title", ControlType::Edit, INT32_MAX, "[#title#]"),
        Item(std::string("n\0ul", 4), ControlType::Edit, INT32_MIN, std::string("\\\0\x1f", 3)),
    };
    const FillPlan plan = BuildFillPlan(items, FillProfile());
    const auto back = ReadFillPlanJson(FillPlanToJson(plan));
    ASSERT_TRUE(back.has_value()) << FillPlanToJson(plan);
    EXPECT_EQ(*back, plan);
}

TEST(FillPlan, IllFormedProfileTextStillGivesValidJson) {
    CProfile profile = FillProfile();
    profile.m_strLinkTitle = "Caf\xE9 \"Ol\xE9\"";
    const FillPlan plan = BuildFillPlan({Item("title", ControlType::Edit, 0, "#title#")}, profile);
    const auto back = ReadFillPlanJson(FillPlanToJson(plan));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front().value, "Caf" + kFffd + " \"Ol" + kFffd + "\"");
}

TEST(FillPlan, FromTheDatabaseWithTheProfilesCategoryAndSubcategory) {
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    ASSERT_TRUE(database.LoadFromMemory(R"(<r>
  <directory name="Foo" submiturl="http://foo.example/%sec%/" onsubmit="ok">
    <item name="url" index="0" type="edit" value="#url#?from=%sec%"/>
    <variable name="%sec%">
      <cond category="Computers" subcategory="Software" value="soft"/>
      <cond value="general"/>
    </variable>
    <item name="owner" index="2" type="edit" value="#fname# #lname#"/>
  </directory>
  <directory name="Foo Bar" submiturl="http://bar.example/"><item name="x" index="0" type="edit" value="y"/></directory>
</r>)"));
    CProfile profile = FillProfile();
    profile.m_strSubcategory = "Software";
    const FillPlan software = {{"url", 0, "http://example.org/?from=soft"}, {"owner", 2, "Ada Lovelace"}};
    EXPECT_EQ(BuildFillPlan(database, "Foo", profile), software);
    profile.m_strSubcategory = "Hardware";
    EXPECT_EQ(BuildFillPlan(database, "Foo", profile).front().value, "http://example.org/?from=general");
    EXPECT_TRUE(BuildFillPlan(database, "Fo", profile).empty());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(FillPlan, NoDatabaseGivesAnEmptyPlan) {
    RecordingUserMessages messages;
    CDirectoryDatabase database(messages);
    EXPECT_TRUE(BuildFillPlan(database, "Foo", FillProfile()).empty());
    EXPECT_TRUE(messages.Messages().empty());
}

} // namespace
} // namespace vantorel
