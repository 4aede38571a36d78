#pragma once

#include <string>

namespace vantorel {

// What one fill did to the page.
struct FillResult {
    bool ok = false;     // the fill script ran to its end; false when the page could not run it
    int filled = 0;      // inputs and text areas that took their value
    int refused = 0;     // inputs and text areas whose value the page refused (a file input)
    int skipped = 0;     // items with no such element, or whose element is neither input nor text area
    bool hooked = false; // a form is hooked after this fill (the form of the last element filled)
    std::string error;   // why the script did not run, when ok is false
};

} // namespace vantorel
