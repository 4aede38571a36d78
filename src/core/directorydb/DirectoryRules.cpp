/*
 * Evaluates the format's small rules for directory data: picks a variable's value from its conds
 * for one category and subcategory, substitutes variable values into text without letting it grow
 * past a limit, reads an item index as a saturated int32_t, and maps type text to a control type.
 * The functions keep no state and only read the model they are given.
 */
#include "directorydb/DirectoryRules.h"

#include <algorithm>
#include <limits>

#include "util/LeadingInteger.h"
#include "util/ReplaceAll.h"

namespace vantorel {
namespace {

// A nullopt condition (the attribute is absent) places no restriction; a present one, even an
// empty one, must equal actual byte for byte, so an empty category attribute matches only an empty
// category.
bool Matches(std::optional<std::string_view> condition, std::string_view actual) {
    return !condition || *condition == actual;
}

} // namespace

std::string_view ResolveVariable(const DirectoryModel& model, const VariableRecord& variable, std::string_view category,
                                 std::string_view subcategory) {
    for (const CondRecord& cond : model.Conds(variable)) {
        // A cond that matches but has no value attribute is passed over, so a later cond can still
        // decide.
        if (Matches(model.Text(cond.category), category) && Matches(model.Text(cond.subcategory), subcategory) &&
            cond.value.Present()) {
            return *model.Text(cond.value);
        }
    }
    return {};
}

std::string ApplyVariables(const std::string& text, const VariableMap& variables, std::size_t limit) {
    std::string result = text;
    for (const auto& [name, value] : variables) {
        if (name.empty()) {
            continue; // an empty name would match everywhere; the map never holds one
        }
        const std::size_t count = CountOccurrences(result, name);
        if (count == 0) {
            continue;
        }
        // Each variable works on what the ones before produced, so growth
        // multiplies: a replacement that would pass the limit is left out.
        const std::size_t room = limit > result.size() ? limit - result.size() : 0;
        // Example: result 100 bytes and limit 1000 give room 900; a 3-byte name found 20 times
        // with a 50-byte value grows by 47 each time, and 47 > 900 / 20 = 45, so that variable is
        // skipped (20 × 47 = 940 would pass 900). A value no longer than its name always passes.
        if (value.size() > name.size() && value.size() - name.size() > room / count) {
            continue;
        }
        result = ReplaceAllOccurrences(result, name, value);
    }
    return result;
}

int32_t ParseIndex(std::string_view text) {
    const long long value = ParseLeadingInteger(text);
    // Out-of-range results saturate: "99999999999" becomes 2147483647, and a large negative one
    // becomes -2147483648.
    return static_cast<int32_t>(
        std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::optional<ControlType> ControlTypeFromText(std::string_view text) {
    // The comparisons are exact and case-sensitive, so "Edit" or "edit " has no type.
    if (text == "edit") {
        return ControlType::Edit;
    }
    if (text == "combobox") {
        return ControlType::ComboBox;
    }
    if (text == "checkbox") {
        return ControlType::CheckBox;
    }
    return std::nullopt;
}

} // namespace vantorel
