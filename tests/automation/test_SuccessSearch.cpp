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

} // namespace
} // namespace vantorel
