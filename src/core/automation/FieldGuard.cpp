#include "automation/FieldGuard.h"

#include <cstddef>
#include <vector>

namespace vantorel {

namespace {

constexpr std::size_t kMostNamed = 10;

// The field of a step as the user knows it from the database: its name, and
// which of the elements of that name when it is not the first.
std::string StepField(const FillPlan& plan, int step) {
    if (step < 0 || static_cast<std::size_t>(step) >= plan.size()) {
        return "a field";
    }
    const FillStep& filled = plan[static_cast<std::size_t>(step)];
    std::string field = "\"" + filled.name + "\"";
    if (filled.index > 0) {
        field += " #" + std::to_string(filled.index + 1);
    }
    return field;
}

} // namespace

std::string DescribeFieldGuard(const FillPlan& plan, const FillResult& result) {
    std::vector<std::string> findings;
    for (const FillResult::Cut& cut : result.cut) {
        findings.push_back(StepField(plan, cut.step) + " is longer than the " + std::to_string(cut.maxLength) +
                           " characters the page keeps");
    }
    for (const std::string& name : result.requiredEmpty) {
        findings.push_back("\"" + name + "\" is required and still empty");
    }
    for (const int step : result.missing) {
        findings.push_back(StepField(plan, step) + " is not on this page");
    }
    if (findings.empty()) {
        return {};
    }
    std::string text = "Check the form before sending it: ";
    for (std::size_t i = 0; i < findings.size() && i < kMostNamed; ++i) {
        text += (i == 0 ? "" : "; ") + findings[i];
    }
    if (findings.size() > kMostNamed) {
        text += "; and " + std::to_string(findings.size() - kMostNamed) + " more";
    }
    return text + ".";
}

} // namespace vantorel
