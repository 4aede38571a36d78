/*
 * Tests for PageContainsSuccessText. It searches for the success text in the page's bytes, with
 * case counted and no character references decoded. Both strings are treated as ending at their
 * first zero byte, and empty text is always found. When a content type is given and the raw bytes
 * do not match, the page is converted to UTF-8 from the encoding declared by the header or by a
 * meta element, and searched again. An undeclared or unknown encoding gets no second search.
 */
#include "automation/SuccessSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel {
namespace {

struct SearchCase {
    const char* label;
    std::string page;
    std::string successText;
    bool found;
};

class SuccessSearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SuccessSearchTable, FindsExactlyWhatThePageHolds) {
    EXPECT_EQ(PageContainsSuccessText(GetParam().page, GetParam().successText), GetParam().found);
}

using namespace std::string_literals;

// A zero byte cuts the page short, so text after it or across it is not found, and a UTF-16 page
// ends after its first letter. A zero byte in the success text also cuts the text short, so only
// "Thank" or kAddedUtf8 is looked for.
INSTANTIATE_TEST_SUITE_P(
    Values, SuccessSearchTable,
    ::testing::Values(SearchCase{"Present", "<p>Thank you for your submission</p>", "Thank you", true},
                      SearchCase{"WholePage", "Thank you", "Thank you", true},
                      SearchCase{"AtTheEnd", "<html>...Thank you", "Thank you", true},
                      SearchCase{"Absent", "<p>Rejected</p>", "Thank you", false},
                      SearchCase{"OtherCase", "<p>THANK YOU</p>", "Thank you", false},
                      SearchCase{"CharacterReferenceIsNotTheCharacter", "<p>Merci &amp; bravo</p>", "Merci & bravo",
                                 false},
                      SearchCase{"LongerThanThePage", "Thank", "Thank you", false},
                      SearchCase{"EmptyTextInAPage", "<p>anything</p>", "", true},
                      SearchCase{"EmptyTextInAnEmptyPage", "", "", true},
                      SearchCase{"TextInAnEmptyPage", "", "Thank you", false},
                      SearchCase{"BeforeAZeroByte", "Thank you\0 rest"s, "Thank you", true},
                      SearchCase{"AfterAZeroByteIsNotSearched", "<p>\0Thank you</p>"s, "Thank you", false},
                      SearchCase{"Utf16PageStopsAtItsFirstZero", "T\0h\0a\0n\0k\0"s, "Thank", false},
                      SearchCase{"AcrossAZeroByteIsNotFound", "Thank\0you"s, "Thank you", false},
                      SearchCase{"EmptyTextInAZeroPage", "\0\0"s, "", true},
                      SearchCase{"NonAsciiBytes", "<p>Merci, votre site a \xC3\xA9t\xC3\xA9 re\xC3\xA7u</p>",
                                 "a \xC3\xA9t\xC3\xA9 re\xC3\xA7u", true},
                      SearchCase{"OtherEncodingOfTheSameText", "<p>re\xE7u</p>", "re\xC3\xA7u", false},
                      SearchCase{"TextEndsAtItsZeroByte", "<p>Thank you</p>", "Thank\0 other"s, true}),
    [](const auto& info) { return info.param.label; });

// Pages in a legacy encoding: the success text is UTF-8, the page is not.
struct DeclaredCase {
    const char* label;
    std::string contentType;
    std::string page;
    std::string successText;
    bool found;
};

class SuccessSearchDeclaredTable : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(SuccessSearchDeclaredTable, SearchesThePageAsItsEncodingReadsToo) {
    const DeclaredCase& c = GetParam();
    EXPECT_EQ(PageContainsSuccessText(c.page, c.successText, c.contentType), c.found);
}

const char kLatin1Type[] = "text/html; charset=ISO-8859-1";
// The same French words as kAddedLatin1 holds, here in UTF-8, where each accented letter takes two
// bytes instead of one.
const char kAddedUtf8[] = "a \xC3\xA9t\xC3\xA9 ajout\xC3\xA9";
const char kAddedLatin1[] = "<p>Merci, votre site a \xE9t\xE9 ajout\xE9.</p>";
const char kLatin1Meta[] = "<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">";

// The page in the TheBytesAreSearchedFirst case is UTF-8 despite its Latin-1 header, and it is
// still found, because the raw bytes are searched before any conversion. Under
// AfterAnUndefinedByte, 0x81 and 0x8D turn into replacement characters and the text after them
// still matches. A meta element after a zero byte is not read, because the page ends at that zero.
INSTANTIATE_TEST_SUITE_P(
    Values, SuccessSearchDeclaredTable,
    ::testing::Values(
        DeclaredCase{"Latin1ByTheHeader", kLatin1Type, kAddedLatin1, kAddedUtf8, true},
        DeclaredCase{"Latin1ByAMetaElement", "text/html", kLatin1Meta + std::string(kAddedLatin1), kAddedUtf8, true},
        DeclaredCase{"Windows1252Quote", "text/html; charset=windows-1252", "<p>Merci pour l\x92inscription</p>",
                     "l\xE2\x80\x99inscription", true},
        DeclaredCase{"Latin1WithoutTheText", kLatin1Type, "<p>Votre site a \xE9t\xE9 refus\xE9.</p>", kAddedUtf8,
                     false},
        DeclaredCase{"TheBytesAreSearchedFirst", kLatin1Type, "<p>a \xC3\xA9t\xC3\xA9 ajout\xC3\xA9</p>", kAddedUtf8,
                     true},
        DeclaredCase{"Undeclared", "text/html", kAddedLatin1, kAddedUtf8, false},
        DeclaredCase{"DeclaredUtf8", "text/html; charset=utf-8", kAddedLatin1, kAddedUtf8, false},
        DeclaredCase{"HeaderWinsOverMeta", "text/html; charset=utf-8", kLatin1Meta + std::string(kAddedLatin1),
                     kAddedUtf8, false},
        DeclaredCase{"UnknownLabel", "text/html; charset=x-klingon", kAddedLatin1, kAddedUtf8, false},
        DeclaredCase{"AfterAnUndefinedByte", "text/html; charset=windows-1252", "\x81\x8D a \xE9t\xE9 ajout\xE9",
                     kAddedUtf8, true},
        DeclaredCase{"AfterAZeroByteIsNotSearched", kLatin1Type, "<p>\0a \xE9t\xE9 ajout\xE9</p>"s, kAddedUtf8, false},
        DeclaredCase{"MetaAfterAZeroByteDoesNotCount", "", "\0"s + kLatin1Meta + kAddedLatin1, kAddedUtf8, false},
        DeclaredCase{"TextEndsAtItsZeroByte", kLatin1Type, kAddedLatin1, kAddedUtf8 + "\0 other"s, true},
        DeclaredCase{"EmptyTextInALatin1Page", kLatin1Type, kAddedLatin1, "", true}),
    [](const auto& info) { return info.param.label; });

} // namespace
} // namespace vantorel
