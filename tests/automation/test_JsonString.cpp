// The JSON text that carries a fill plan to the page: any bytes become valid
// JSON that JSON.parse reads back.

#include "automation/JsonString.h"

#include "JsonReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace vantorel::test {
namespace {

std::string Json(std::string_view bytes) {
    return ToJsonString(bytes);
}

// Reads one literal from the start and refuses it unless it ends exactly at the end of the text,
// so bytes after the closing quote count as a failure.
std::optional<std::string> ReadBack(const std::string& json) {
    std::size_t pos = 0;
    auto text = ReadJsonString(json, pos);
    if (pos != json.size()) {
        return std::nullopt;
    }
    return text;
}

// What the encoder writes in place of each byte sequence it cannot pass on as UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

struct JsonCase {
    const char* label;
    std::string input;
    std::string expected; // the JSON literal, quotes included
};

class JsonStringTable : public ::testing::TestWithParam<JsonCase> {};

// Every case must match its literal byte for byte, be well-formed UTF-8 and read back; only
// well-formed input must come back unchanged, since the rest has had bytes replaced.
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

// The cases show where replacement splits: each lone or never-valid byte gets its own kFffd, a
// sequence cut short by the end or by a quote, backslash or control byte gets one, and the bytes
// right next to the separators stay raw while the separators themselves are escaped.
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
    // Bytes the encoder treats specially, drawn far more often than chance alone would draw them.
    const unsigned char interesting[] = {'"',  '\\', '\n', 0x00, 0x1F, 0x7F, 0x80, 0xA8, 0xA9, 0xBF, 0xC2,
                                         0xC3, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 'a',  '<'};
    // A fixed seed makes every run test the same 20000 strings, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 24);
    // pick has 26 outcomes: 0 to 21 index the 22 bytes above, and 22 to 25 draw any byte, so about
    // 4 bytes in 26 are uniform.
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
        // No raw separator may remain; the table expects them written as escapes instead.
        ASSERT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
        ASSERT_EQ(json.find("\xE2\x80\xA9"), std::string::npos);
        // The cast to unsigned char keeps high bytes from failing the check as negative chars, so
        // only raw bytes below 0x20 fail; 0x7F may stay raw.
        for (const char c : json) {
            ASSERT_GE(static_cast<unsigned char>(c), 0x20u) << json;
        }
        const auto back = ReadBack(json);
        ASSERT_TRUE(back.has_value()) << json;
        ASSERT_TRUE(IsWellFormedUtf8(*back));
        // Only well-formed inputs have a fixed answer to compare with; the others must still read
        // back as well-formed text.
        if (IsWellFormedUtf8(input)) {
            ++wellFormedInputs;
            ASSERT_EQ(*back, input);
        }
    }
    // With lengths 0 to 24 drawn largely from bytes that are often invalid, this checks that
    // enough inputs were well formed for the round trip to count.
    EXPECT_GT(wellFormedInputs, 1000); // the round trip was really exercised
}

// AppendJsonString adds the literal after what the string already holds rather than replacing it.
TEST(JsonString, AppendsToWhatIsThere) {
    std::string out = "x=";
    AppendJsonString(out, "y");
    EXPECT_EQ(out, R"(x="y")");
}

} // namespace
} // namespace vantorel::test
