// The category and subcategory lists of the "Profile Data" dialog, built from
// the built-in categories and the conds of a database.
#include "profiles/CategoryChoices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "directorydb/DirectoryModel.h"

namespace vantorel {
namespace {

using Texts = std::vector<std::string>;

// Two directories whose conds use built-in and new categories, a subcategory
// with no category, a default cond, an empty category and a cond without value.
const char kDatabase[] = R"(<r>
  <directory name="One" submiturl="http://one/S">
    <variable name="S">
      <cond category="Computers" subcategory="Software" value="cs"/>
      <cond category="Computers" subcategory="Hardware" value="ch"/>
      <cond category="Arts" value="arts"/>
      <cond category="Computers" value="c"/>
      <cond value="general"/>
    </variable>
  </directory>
  <directory name="Two" submiturl="http://two/S">
    <variable name="S">
      <cond category="Arts" subcategory="Film" value="film"/>
      <cond category="zebra" value="z"/>
      <cond category="Computers" subcategory="Software" value="again"/>
      <cond subcategory="Regional" value="regional"/>
      <cond category="" subcategory="" value="empty"/>
      <cond category="Valueless" subcategory="Only"/>
    </variable>
    <variable name="T"><cond category="Caf&#xe9;" value="cafe"/></variable>
  </directory>
</r>)";

std::unique_ptr<DirectoryModel> Model(const char* xml) {
    DirectoryModel::ReadOutcome outcome = DirectoryModel::ReadMemory(xml);
    EXPECT_EQ(outcome.status, DirectoryModel::ReadStatus::Read);
    return std::move(outcome.model);
}

bool SortedCaseIgnored(const Texts& texts) {
    return std::is_sorted(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        std::string la = a;
        std::string lb = b;
        for (std::string* s : {&la, &lb}) {
            std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::tolower(c); });
        }
        return la < lb;
    });
}

TEST(CategoryChoicesTest, WithoutADatabaseOffersTheBuiltInCategoriesSorted) {
    const CategoryChoices choices;
    const Texts& categories = choices.Categories();
    ASSERT_EQ(categories.size(), 46U);
    EXPECT_EQ(CategoryChoices::BuiltInCategories().size(), 46U);
    EXPECT_TRUE(SortedCaseIgnored(categories));
    EXPECT_EQ(categories.front(), "Accounting");
    EXPECT_EQ(categories.back(), "Wholesale Trade");
    EXPECT_TRUE(choices.Subcategories("Arts").empty());
    EXPECT_FALSE(choices.MatchesAnyCond("Arts", ""));
}

TEST(CategoryChoicesTest, MergesTheDatabaseCategoriesIntoTheBuiltInOnes) {
    const auto model = Model(kDatabase);
    const CategoryChoices choices(*model);
    const Texts& categories = choices.Categories();
    // Computers, zebra, Valueless and Café are new; Arts is built in already,
    // and the empty category is no choice.
    EXPECT_EQ(categories.size(), 46U + 4U);
    EXPECT_TRUE(SortedCaseIgnored(categories));
    EXPECT_EQ(std::adjacent_find(categories.begin(), categories.end()), categories.end());
    for (const char* category : {"Arts", "Computers", "zebra", "Valueless", "Caf\xc3\xa9", "Accounting"}) {
        EXPECT_EQ(std::count(categories.begin(), categories.end(), category), 1) << category;
    }
    EXPECT_EQ(std::count(categories.begin(), categories.end(), ""), 0);
    EXPECT_EQ(categories.back(), "zebra");
}

TEST(CategoryChoicesTest, MergesFurtherDirectoriesWithoutDuplicates) {
    const auto first = Model(kDatabase);
    const auto own = Model(R"(<r><directory name="Mine" submiturl="http://mine/S">
        <variable name="S"><cond category="Computers" subcategory="Games" value="g"/>
        <cond category="Aardvarks" value="a"/></variable></directory></r>)");
    CategoryChoices choices(*first);
    choices.AddDirectories(*own);
    EXPECT_EQ(choices.Categories().size(), 46U + 5U);
    EXPECT_EQ(choices.Categories().front(), "Aardvarks");
    EXPECT_EQ(choices.Subcategories("Computers"), (Texts{"Games", "Hardware", "Regional", "Software"}));
}

TEST(CategoryChoicesTest, SubcategoriesFollowTheCategory) {
    const auto model = Model(kDatabase);
    const CategoryChoices choices(*model);
    const struct {
        const char* category;
        Texts subcategories;
    } cases[] = {
        {"Computers", {"Hardware", "Regional", "Software"}},
        {"Arts", {"Film", "Regional"}},
        {"Valueless", {"Only", "Regional"}},
        // Exactly as bytes: another letter case is another category.
        {"computers", {"Regional"}},
        {"Accounting", {"Regional"}},
        {"", {"Regional"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choices.Subcategories(c.category), c.subcategories) << c.category;
    }
}

TEST(CategoryChoicesTest, APairMatchesWhenACondNamingItWouldDecide) {
    const auto model = Model(kDatabase);
    const CategoryChoices choices(*model);
    const struct {
        const char* category;
        const char* subcategory;
        bool matches;
    } cases[] = {
        {"Computers", "Software", true},
        {"Computers", "", true}, // the cond with the category alone
        {"Computers", "Anything", true},
        {"Arts", "Film", true},
        {"Caf\xc3\xa9", "", true},
        {"Accounting", "Regional", true}, // a subcategory used with no category
        {"", "", true},                   // the cond with empty texts
        {"Accounting", "", false},        // only the default cond applies
        {"computers", "Software", false},
        {"Computers ", "", false},
        {"Valueless", "Only", false}, // a cond without value never decides
        {"Caf\xe9", "", false},       // other bytes than the database's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choices.MatchesAnyCond(c.category, c.subcategory), c.matches)
            << '"' << c.category << "\" / \"" << c.subcategory << '"';
    }
}

} // namespace
} // namespace vantorel
