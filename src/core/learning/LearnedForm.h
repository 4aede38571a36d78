#pragma once

#include <string>
#include <vector>

namespace vantorel {

// What reading a form filled by hand found.
struct LearnedForm {
    struct Field {
        std::string name; // the element's name, or its id when it has no name
        int index = 0;    // which element of that name or id, from 0, as the fill finds it
        std::string value;
        bool cut = false; // the value was longer than asked for and was cut
    };
    enum class Problem {
        None,
        NotRead,   // the script did not run (the page went away meanwhile, or has none)
        InFrame,   // the form is inside a frame
        NoneFilled // no form of the page has a field filled in
    };
    Problem problem = Problem::NotRead;
    std::string error; // why the script did not run, for NotRead
    std::vector<Field> fields;
    bool hooked = false; // the form's submission is now reported
};

} // namespace vantorel
