/*
 * Table-driven checks of three encoding helpers. EncodingForLabel maps a charset label to a
 * converter name, or to empty when the label is unknown or unsupported. DeclaredEncoding picks a
 * page's encoding in this order: a UTF-8 byte order mark, then the Content-Type header's charset,
 * then the first meta element with a known label in the first 1024 bytes, skipping comments and
 * attribute text. ConvertToUtf8 replaces every byte or sequence the encoding does not define with
 * U+FFFD (EF BF BD), and gives no value when the system has no converter for the name.
 */
#include "automation/PageEncoding.h"
#include "automation/Utf8Conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantorel {
namespace {

struct LabelCase {
    const char* label;
    const char* encoding;
};

// Labels are trimmed of surrounding whitespace and matched without regard to case. "latin1" and
// "us-ascii" both give WINDOWS-1252, while "latin", trailing words and "utf-16" give empty.
TEST(EncodingForLabelTest, MapsLabelsAsBrowsersDo) {
    const LabelCase cases[] = {
        {"iso-8859-1", "WINDOWS-1252"},
        {"ISO_8859-1", "WINDOWS-1252"},
        {" Latin1\t", "WINDOWS-1252"},
        {"us-ascii", "WINDOWS-1252"},
        {"windows-1252", "WINDOWS-1252"},
        {"iso-8859-9", "WINDOWS-1254"},
        {"iso-8859-15", "ISO-8859-15"},
        {"l2", "ISO-8859-2"},
        {"Shift_JIS", "CP932"},
        {"gb2312", "GBK"},
        {"euc-kr", "CP949"},
        {"UTF8", kUtf8Encoding},
        {"utf-16", ""},
        {"latin", ""},
        {"iso-8859-1 x", ""},
        {"", ""},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(EncodingForLabel(c.label), c.encoding) << '"' << c.label << '"';
    }
}

struct DeclarationCase {
    const char* what;
    std::string contentType;
    std::string page;
    std::string encoding;
};

const std::string kLatin1Meta = "<meta charset=\"iso-8859-1\">";

TEST(DeclaredEncodingTest, ReadsTheHeaderThenTheFirstMetaElement) {
    // Putting 1024 spaces before the meta element pushes it past the part of the page that is
    // scanned, so that case finds nothing.
    const std::string padding(1024, ' ');
    // Order of precedence: a UTF-8 byte order mark beats the header, and the header beats meta. An
    // unknown label at one level falls through to the next level, or to the next meta element. A
    // UTF-16 byte order mark gives empty.
    const DeclarationCase cases[] = {
        {"header", "text/html; charset=ISO-8859-1", "<p>x</p>", "WINDOWS-1252"},
        {"header, quoted and spaced", "Text/HTML;CharSet = \"latin2\"", "", "ISO-8859-2"},
        {"header without charset", "text/html", "<p>x</p>", ""},
        {"meta charset", "text/html", "<html><head>" + kLatin1Meta, "WINDOWS-1252"},
        {"meta charset unquoted, upper case", "", "<HEAD><META CHARSET=Latin1></HEAD>", "WINDOWS-1252"},
        {"meta charset, single quotes and a slash", "", "<meta charset='koi8-r'/>", "KOI8-R"},
        {"http-equiv", "", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
         "WINDOWS-1252"},
        {"http-equiv after content, unquoted", "",
         "<meta content='text/html;charset=iso-8859-15' http-equiv=content-type>", "ISO-8859-15"},
        {"content without http-equiv", "", "<meta name=x content=\"text/html; charset=latin1\">", ""},
        {"header wins over meta", "text/html; charset=utf-8", kLatin1Meta, kUtf8Encoding},
        {"unknown header label: meta counts", "text/html; charset=x-unknown", kLatin1Meta, "WINDOWS-1252"},
        {"unknown meta label: next meta counts", "", "<meta charset=x-unknown><meta charset=cp1250>", "WINDOWS-1250"},
        {"unknown labels only", "text/html; charset=x-klingon", "<meta charset=\"x-klingon\">", ""},
        {"no declaration", "", "<html><body>caf\xE9</body></html>", ""},
        {"UTF-8 byte order mark over the header", "text/html; charset=latin1", "\xEF\xBB\xBF<p>x</p>", kUtf8Encoding},
        {"UTF-16 byte order mark", "", "\xFF\xFE" + kLatin1Meta, ""},
        {"meta in a comment", "", "<!-- " + kLatin1Meta + " -->", ""},
        {"meta in another tag's attribute", "", "<div title='" + kLatin1Meta + "'>", ""},
        {"meta after the first 1024 bytes", "", padding + kLatin1Meta, ""},
        {"meta cut short", "", "<meta charset=\"latin1", ""},
        {"unterminated comment", "", "<!-- " + kLatin1Meta, ""},
        {"a lone angle bracket at the end", "", "<p>a <", ""},
    };
    for (const DeclarationCase& c : cases) {
        EXPECT_EQ(DeclaredEncoding(c.contentType, c.page), c.encoding) << c.what;
    }
}

struct ConversionCase {
    const char* what;
    const char* encoding;
    std::string bytes;
    std::string utf8;
};

TEST(ConvertToUtf8Test, ConvertsAndReplacesWhatDoesNotBelong) {
    // 0x81 is undefined in windows-1252, and so is a lead byte cut short at the end of CP932
    // input; each becomes a single EF BF BD. In ISO-2022-JP, the escape sequences switch state and
    // produce no output of their own.
    const ConversionCase cases[] = {
        {"Latin-1 letters", "WINDOWS-1252", "a \xE9t\xE9 ajout\xE9", "a \xC3\xA9t\xC3\xA9 ajout\xC3\xA9"},
        {"windows-1252 punctuation in 0x80-0x9F", "WINDOWS-1252", "l\x92ordre \x80 \x93x\x94",
         "l\xE2\x80\x99ordre \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"a byte windows-1252 leaves undefined", "WINDOWS-1252", "a\x81z", "a\xEF\xBF\xBDz"},
        {"ISO-8859-2", "ISO-8859-2", "\xB1", "\xC4\x85"},
        {"Shift_JIS", "CP932", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"a bad sequence inside", "CP932", "a\x85\x40z", "a\xEF\xBF\xBD@z"},
        {"a sequence cut short at the end", "CP932", "ab\x93", "ab\xEF\xBF\xBD"},
        {"a stateful encoding", "ISO-2022-JP", "\x1B$BF|\x1B(Bx", "\xE6\x97\xA5x"},
        {"empty", "WINDOWS-1252", "", ""},
    };
    for (const ConversionCase& c : cases) {
        const std::optional<std::string> converted = ConvertToUtf8(c.bytes, c.encoding);
        ASSERT_TRUE(converted.has_value()) << c.what;
        EXPECT_EQ(*converted, c.utf8) << c.what;
    }
}

// 100000 bytes of 0xE9 become 200000 bytes of C3 A9, and the undefined 0x81 at the very end still
// comes out as a replacement. This shows the whole input is converted, not just the first buffer's
// worth.
TEST(ConvertToUtf8Test, LongTextIsConvertedWhole) {
    // More than one round of the converter's output buffer.
    const std::optional<std::string> converted = ConvertToUtf8(std::string(100000, '\xE9') + "\x81", "WINDOWS-1252");
    ASSERT_TRUE(converted.has_value());
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        expected += "\xC3\xA9";
    }
    EXPECT_EQ(*converted, expected + "\xEF\xBF\xBD");
}

TEST(ConvertToUtf8Test, AnEncodingTheSystemLacksGivesNothing) {
    // Having no value here is different from the empty string that empty input gives, as in the
    // "empty" case above.
    EXPECT_FALSE(ConvertToUtf8("abc", "X-NO-SUCH-ENCODING").has_value());
}

} // namespace
} // namespace vantorel
