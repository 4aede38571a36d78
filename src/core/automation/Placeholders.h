#pragma once

#include <string>

#include "profiles/CProfile.h"

namespace vantorel {

// Puts the profile's fields into a form item's value: "#url#", "#title#",
// "#desc#", "#cat#", "#subcat#", "#keywords#", "#email#", "#fname#" and
// "#lname#", one after the other in that order, each step working on the result
// of the step before. Hence a URL holding "#desc#" gets the description put in,
// while a description holding "#url#" keeps it literally. Case counts: "#URL#"
// stays as it is. An empty field removes its placeholder. Then each custom
// field of the profile's extras, "#<name>#", in their order.
std::string ReplacePlaceholders(const std::string& value, const CProfile& profile);

} // namespace vantorel
