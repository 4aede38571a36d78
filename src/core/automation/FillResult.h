#pragma once

#include <string>
#include <vector>

namespace vantorel {

// What one fill did to the page.
struct FillResult {
    bool ok = false;     // the fill script ran to its end; false when the page could not run it
    int filled = 0;      // inputs and text areas that took their value
    int refused = 0;     // inputs and text areas whose value the page refused (a file input)
    int skipped = 0;     // items with no such element, or whose element is neither input nor text area
    bool hooked = false; // a form is hooked after this fill (the form of the last element filled)
    std::string error;   // why the script did not run, when ok is false
    // For each step of the plan: which of its texts the page took (see
    // FillStep::texts), or -1 when the step offered no choice or was not filled.
    std::vector<int> choices{};
    // The texts chosen, as the history keeps them (AttemptRecord::texts); set
    // by the session from the plan and the choices.
    std::string texts{};

    // What the field guard found on the page. A value longer than its
    // element's maxlength: the step and that maxlength.
    struct Cut {
        int step = 0;
        int maxLength = 0;
        bool operator==(const Cut& other) const { return step == other.step && maxLength == other.maxLength; }
    };
    std::vector<Cut> cut{};
    std::vector<int> missing{};                // steps whose element is not on the page
    std::vector<std::string> requiredEmpty{};  // the hooked form's required fields left empty, by name
    // What the guard tells the user (DescribeFieldGuard), empty when all is
    // well; set by the session from the plan and the findings above.
    std::string warnings{};
};

} // namespace vantorel
