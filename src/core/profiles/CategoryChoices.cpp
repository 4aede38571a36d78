/*
 * Builds the category and subcategory choices offered for a profile, from the built-in categories
 * plus those named by the conds of each directory in a model. Each cond naming a category or
 * subcategory is kept as a pair in m_listed, and also in m_deciding when it carries a value.
 * Subcategories reads m_listed and MatchesAnyCond reads m_deciding. AddDirectories may be called
 * again for another model, re-sorting the categories each time.
 */
#include "profiles/CategoryChoices.h"

#include <algorithm>

#include "directorydb/DirectoryModel.h"
#include "profiles/ProfileNameOrder.h"

namespace vantorel {

namespace {

// Letter case ignored first, so the list reads as the profile selector does;
// byte order decides between texts that differ only in case.
bool ComesBefore(const std::string& a, const std::string& b) {
    // A zero from CompareProfileNames falls back to operator<, so the order stays strict: "arts"
    // and "Arts" come out as "Arts" then "arts", since 'A' is byte 0x41 and 'a' 0x61.
    const int order = CompareProfileNames(a, b);
    return order != 0 ? order < 0 : a < b;
}

void SortUnique(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end(), ComesBefore);
    // std::unique drops only adjacent equal texts, so it needs the sort first; texts that differ
    // only in case both stay, as == compares bytes.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// A missing text stays nullopt, which Applies treats as no condition at all, unlike an empty text.
std::optional<std::string> OwnText(const DirectoryModel& model, TextRef text) {
    if (std::optional<std::string_view> view = model.Text(text)) {
        return std::string(*view);
    }
    return std::nullopt;
}

// A cond's category or subcategory, when present, must equal the profile's.
bool Applies(const std::optional<std::string>& condText, const std::string& profileText) {
    // An empty cond text matches only an empty profile text.
    return !condText || *condText == profileText;
}

} // namespace

const std::vector<std::string>& CategoryChoices::BuiltInCategories() {
    // Built once on first call and returned by reference; its order here does not matter, as the
    // constructor sorts its copy.
    static const std::vector<std::string> kCategories = {"Accounting",
                                                         "Aerospace and Defense",
                                                         "Agriculture and Forestry",
                                                         "Arts",
                                                         "Entertainment",
                                                         "Associations",
                                                         "Automotive",
                                                         "Biotechnology and Pharmaceuticals",
                                                         "Business",
                                                         "Society",
                                                         "Business Services",
                                                         "Chemicals",
                                                         "Construction and Maintenance",
                                                         "Consumer Goods and Services",
                                                         "Cooperatives",
                                                         "Customer Service",
                                                         "Directories",
                                                         "E-Commerce",
                                                         "Education and Training",
                                                         "Electronics and Electrical",
                                                         "Employment",
                                                         "Energy and Environment",
                                                         "Financial Services",
                                                         "Food and Related Products",
                                                         "Healthcare",
                                                         "Hospitality",
                                                         "Human Resources",
                                                         "Industrial Goods and Services",
                                                         "Information Technology",
                                                         "International Business and Trade",
                                                         "Investing",
                                                         "Major Companies",
                                                         "Management",
                                                         "Marketing and Advertising",
                                                         "Mining and Drilling",
                                                         "News and Media",
                                                         "Opportunities",
                                                         "Publishing and Printing",
                                                         "Real Estate",
                                                         "Resources",
                                                         "Retail Trade",
                                                         "Small Business",
                                                         "Telecommunications",
                                                         "Textiles and Nonwovens",
                                                         "Transportation and Logistics",
                                                         "Wholesale Trade"};
    return kCategories;
}

// Copied because m_categories grows with each model and is re-sorted.
CategoryChoices::CategoryChoices() : m_categories(BuiltInCategories()) {
    SortUnique(m_categories);
}

CategoryChoices::CategoryChoices(const DirectoryModel& model) : CategoryChoices() {
    AddDirectories(model);
}

void CategoryChoices::AddDirectories(const DirectoryModel& model) {
    for (const DirectoryRecord& directory : model.Directories()) {
        for (const VariableRecord& variable : model.Variables(directory)) {
            for (const CondRecord& cond : model.Conds(variable)) {
                Pair pair{OwnText(model, cond.category), OwnText(model, cond.subcategory)};
                if (!pair.first && !pair.second) {
                    continue; // a default: it applies to every profile
                }
                // An empty category is not listed, yet its pair is still stored below, where it
                // matches only an empty profile text.
                if (pair.first && !pair.first->empty()) {
                    m_categories.push_back(*pair.first);
                }
                // Valueless conds still offer subcategories through m_listed.
                if (cond.value.Present()) {
                    m_deciding.insert(pair);
                }
                m_listed.insert(std::move(pair));
            }
        }
    }
    // Merges the model's categories with those already held and drops repeats, so a cond naming
    // "Arts" adds nothing new.
    SortUnique(m_categories);
}

std::vector<std::string> CategoryChoices::Subcategories(const std::string& category) const {
    std::vector<std::string> subcategories;
    for (const auto& [condCategory, condSubcategory] : m_listed) {
        // A pair with no category offers its subcategory under every category; ("Arts", "Blogs")
        // offers "Blogs" only under "Arts".
        if (condSubcategory && !condSubcategory->empty() && Applies(condCategory, category)) {
            subcategories.push_back(*condSubcategory);
        }
    }
    SortUnique(subcategories);
    return subcategories;
}

// With no value-bearing conds, as after the default constructor alone, this is false.
bool CategoryChoices::MatchesAnyCond(const std::string& category, const std::string& subcategory) const {
    return std::any_of(m_deciding.begin(), m_deciding.end(), [&](const Pair& pair) {
        return Applies(pair.first, category) && Applies(pair.second, subcategory);
    });
}

} // namespace vantorel
