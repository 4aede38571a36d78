// Choosing among a profile's texts for a field's maxlength, and the plan's
// steps that let the page make the same choice.

#include "automation/FillPlan.h"
#include "automation/TextVariants.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {
namespace {

std::size_t ByteSum(const std::string& text) {
    return std::accumulate(text.begin(), text.end(), std::size_t{0},
                           [](std::size_t sum, char c) { return sum + static_cast<unsigned char>(c); });
}

TEST(TextVariants, PageTextLengthCountsUtf16Units) {
    EXPECT_EQ(PageTextLength(""), 0u);
    EXPECT_EQ(PageTextLength("Short"), 5u);
    EXPECT_EQ(PageTextLength("Café"), 4u);          // é: two bytes, one unit
    EXPECT_EQ(PageTextLength("説明"), 2u);          // three bytes each
    EXPECT_EQ(PageTextLength("a\xF0\x9F\x98\x80"), 3u); // beyond the basic plane: a surrogate pair
    EXPECT_EQ(PageTextLength("\xff\xfe"), 2u);      // not UTF-8: one each
    EXPECT_EQ(PageTextLength("\xE2\x82"), 2u);      // a cut sequence: one each
}

TEST(TextVariants, TheFirstTextThatFitsAndTheDirectoryPicksAmongSeveral) {
    const std::vector<std::string> texts = {"A thirty-one character long one", "Twenty characters ab", "Ten chars!"};
    const std::string directory = "Alpha Links";
    const std::size_t sum = ByteSum(directory);
    struct Case {
        std::optional<std::size_t> maxLength;
        std::size_t expected;
    };
    const Case cases[] = {
        {std::nullopt, sum % 3},          // no limit: all three fit
        {31, sum % 3},                    // exactly the longest: all fit
        {30, sum % 2 == 0 ? 1u : 2u},     // two fit
        {20, sum % 2 == 0 ? 1u : 2u},
        {19, 2},                          // one fits
        {10, 2},
        {9, 0},                           // none fits: the profile's own, which the page cuts
        {0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseText(texts, c.maxLength, directory), c.expected)
            << (c.maxLength ? std::to_string(*c.maxLength) : "none");
    }
    EXPECT_EQ(ChooseText({}, 5, directory), 0u);
    EXPECT_EQ(ChooseText({"Only"}, std::nullopt, directory), 0u);
}

TEST(TextVariants, TheSameDirectoryAlwaysGetsTheSameTextAndNeighboursDifferentOnes) {
    const std::vector<std::string> texts = {"One", "Two", "Three"};
    const std::vector<std::string> neighbours = {"Directory A", "Directory B", "Directory C", "Directory D"};
    std::vector<std::size_t> chosen;
    for (const std::string& name : neighbours) {
        chosen.push_back(ChooseText(texts, std::nullopt, name));
        EXPECT_EQ(ChooseText(texts, std::nullopt, name), chosen.back());
    }
    for (std::size_t i = 1; i < chosen.size(); ++i) {
        EXPECT_NE(chosen[i], chosen[i - 1]) << neighbours[i];
    }
}

TEST(TextVariants, TheChoicesAgreeWithTheChoiceForEveryMaxLength) {
    const std::vector<std::vector<std::string>> lists = {
        {"Own title", "Second title", "Short"},
        {"A thirty-one character long one", "Twenty characters ab", "Ten chars!", "Ten chars?"},
        {"", "x"},
        {"same", "same!", "sam"},
    };
    for (const auto& texts : lists) {
        for (const std::string directory : {"Alpha", "Beta", "Gamma Links", ""}) {
            const auto choices = TextChoices(texts, directory);
            ASSERT_FALSE(choices.empty());
            EXPECT_EQ(choices.back().first, 0u);
            for (std::size_t m = 0; m <= 40; ++m) {
                std::size_t looked = choices.back().second;
                for (const auto& [least, index] : choices) {
                    if (m >= least) {
                        looked = index;
                        break;
                    }
                }
                EXPECT_EQ(looked, ChooseText(texts, m, directory)) << texts[0] << " " << directory << " " << m;
            }
        }
    }
}

TEST(TextVariants, ThePlanOffersTextsOnlyWhereTheVariantsMakeADifference) {
    CProfile profile;
    profile.m_strLinkTitle = "Own title";
    profile.m_strDescription = "Own description";
    profile.m_strEmail = "me@example.org";
    ProfileExtras extras;
    extras.titleVariants = {"Title 2", "Own title"};
    extras.descriptionVariants = {"Description 2"};
    extras.fields = {{"phone", "555"}, {"line", "#phone#/#email#"}};
    profile.SetExtras(extras);
    const std::vector<DirectoryItem> items = {
        {"t", ControlType::Edit, 0, "#title#"},
        {"d", ControlType::Edit, 0, "#desc#"},
        {"both", ControlType::Edit, 1, "#title#: #desc#"},
        {"mail", ControlType::Edit, 0, "#email#"},
        {"custom", ControlType::Edit, 0, "#line# #phone# #PHONE# #fax#"},
    };
    const FillPlan plan = BuildFillPlan(items, profile, "Beta");
    ASSERT_EQ(plan.size(), 5u);
    // A repeated text is offered once.
    EXPECT_EQ(plan[0].texts, (std::vector<std::string>{"Own title", "Title 2"}));
    EXPECT_EQ(plan[1].texts, (std::vector<std::string>{"Own description", "Description 2"}));
    EXPECT_EQ(plan[2].texts, (std::vector<std::string>{"Own title: Own description", "Title 2: Description 2"}));
    EXPECT_TRUE(plan[3].texts.empty());
    EXPECT_TRUE(plan[3].choices.empty());
    EXPECT_EQ(plan[3].value, "me@example.org");
    // Custom fields after the built-in ones, in their order: "#line#" brings
    // in "#phone#" and "#email#" after their steps ran, so both stay. Case
    // counts, and an unknown name stays.
    EXPECT_EQ(plan[4].value, "#phone#/#email# 555 #PHONE# #fax#");
    EXPECT_EQ(plan[0].value, plan[0].texts[ChooseText(plan[0].texts, std::nullopt, "Beta")]);

    EXPECT_EQ(DescribeChosenTexts(plan, {1, 0, -1, -1, -1}), "t: Title 2\nd: Own description");
    EXPECT_EQ(DescribeChosenTexts(plan, {-1, 9, -1}), "");
    EXPECT_EQ(DescribeChosenTexts(plan, {}), "");

    // Without extras the plan and its JSON are as they always were.
    const FillPlan plain = BuildFillPlan(items, CProfile(), "Beta");
    EXPECT_EQ(FillPlanToJson({plain[3]}), "[{\"name\":\"mail\",\"index\":0,\"value\":\"\"}]");
    for (const FillStep& step : plain) {
        EXPECT_TRUE(step.texts.empty());
    }
}

} // namespace
} // namespace vantorel
