#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vantorel {

class DirectoryModel;

// What a profile's category and subcategory can be chosen from: the
// categories the program has always offered, together with the category and
// subcategory texts that the conds of the loaded directories use. A value
// type: the opener of the "Profile Data" dialog builds it from the database
// and hands it down.
//
// Texts are compared as bytes, as the conds compare them with a profile's.
class CategoryChoices {
public:
    // The built-in categories, with no directory behind them.
    CategoryChoices();
    // The built-in categories and those of model's conds.
    explicit CategoryChoices(const DirectoryModel& model);

    // Adds the texts of every cond of model (the database, and later the
    // user's own directories). Empty texts are left out of the lists.
    void AddDirectories(const DirectoryModel& model);

    // Every category to offer, without duplicates, sorted with ASCII letter
    // case ignored (the profile selector's order), byte order breaking ties.
    const std::vector<std::string>& Categories() const { return m_categories; }
    // The subcategories that conds pair with this category, and those that
    // conds use with no category, sorted and without duplicates as above.
    std::vector<std::string> Subcategories(const std::string& category) const;
    // Whether some cond that names a category or subcategory applies to this
    // pair, by the rule variables are resolved with (a cond's category and
    // subcategory, when present, equal the profile's exactly), and has a
    // value. When none does, every variable takes its default cond's value,
    // if it has one.
    bool MatchesAnyCond(const std::string& category, const std::string& subcategory) const;

    // The categories the program offers with no database, in their old order.
    static const std::vector<std::string>& BuiltInCategories();

private:
    using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;

    std::vector<std::string> m_categories;
    // The category and subcategory of each cond that names at least one.
    std::set<Pair> m_listed;
    // The same for those conds that have a value, so can decide a variable.
    std::set<Pair> m_deciding;
};

} // namespace vantorel
