#pragma once

#include <string>

#include "automation/FillPlan.h"
#include "automation/FillResult.h"

namespace vantorel {

// The field guard: what the user should look at before sending a filled form,
// from what the page said after the fill. One sentence naming each field
// (by the item's name, with "#2" and so on for a later element of that name):
// a value the page will cut at the field's maxlength, a required field of the
// form left empty, an item whose field is not on the page. At most ten fields
// are named, then how many more there are. Empty when there is nothing to say.
std::string DescribeFieldGuard(const FillPlan& plan, const FillResult& result);

} // namespace vantorel
