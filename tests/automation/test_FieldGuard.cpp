// The field guard's sentence from what the page reported after a fill.

#include "automation/FieldGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel {
namespace {

// Three steps, two with the same name, so messages must tell the second "phone" apart by its
// index.
FillPlan Plan() {
    FillPlan plan(3);
    plan[0].name = "title";
    plan[1].name = "phone";
    plan[2].name = "phone";
    // Index 1 is shown as #2; the first phone at index 0 gets no number, as the
    // AllThreeInThatOrder case shows.
    plan[2].index = 1;
    return plan;
}

struct GuardCase {
    const char* name;
    FillResult result;
    std::string expected;
};

// Builds a successful result carrying only the three kinds of problem the guard reports: cut steps
// with the page's length limit, empty required names, and missing step numbers.
FillResult With(std::vector<FillResult::Cut> cut, std::vector<std::string> required, std::vector<int> missing) {
    FillResult result;
    result.ok = true;
    result.cut = std::move(cut);
    result.requiredEmpty = std::move(required);
    result.missing = std::move(missing);
    return result;
}

class FieldGuardTest : public ::testing::TestWithParam<GuardCase> {};

// The guard gives an empty sentence when nothing needs checking.
TEST_P(FieldGuardTest, NamesEachFieldToLookAt) {
    EXPECT_EQ(DescribeFieldGuard(Plan(), GetParam().result), GetParam().expected);
}

// Twelve names, two more than the guard lists one by one, so the sentence ends in "and 2 more".
std::vector<std::string> ManyRequired() {
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i) {
        names.push_back("f" + std::to_string(i));
    }
    return names;
}

// The expected sentences fix the order cut, required, missing, joined by semicolons; a missing
// step number outside the plan is named only as "a field".
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldGuardTest,
    ::testing::Values(
        GuardCase{"NothingToSay", With({}, {}, {}), ""},
        GuardCase{"Cut", With({{0, 30}}, {}, {}),
                  "Check the form before sending it: \"title\" is longer than the 30 characters the page keeps."},
        GuardCase{"RequiredEmpty", With({}, {"hours"}, {}),
                  "Check the form before sending it: \"hours\" is required and still empty."},
        GuardCase{"MissingSecondElement", With({}, {}, {2}),
                  "Check the form before sending it: \"phone\" #2 is not on this page."},
        GuardCase{"AllThreeInThatOrder", With({{0, 5}}, {"hours"}, {1}),
                  "Check the form before sending it: \"title\" is longer than the 5 characters the page keeps; "
                  "\"hours\" is required and still empty; \"phone\" is not on this page."},
        // A step the plan does not have (a page that answers more than asked).
        GuardCase{"StepOutOfPlan", With({}, {}, {7}), "Check the form before sending it: a field is not on this page."},
        GuardCase{"TenNamedThenCounted", With({}, ManyRequired(), {}),
                  "Check the form before sending it: \"f1\" is required and still empty; \"f2\" is required and still "
                  "empty; \"f3\" is required and still empty; \"f4\" is required and still empty; \"f5\" is required "
                  "and still empty; \"f6\" is required and still empty; \"f7\" is required and still empty; \"f8\" "
                  "is required and still empty; \"f9\" is required and still empty; \"f10\" is required and still "
                  "empty; and 2 more."}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantorel
