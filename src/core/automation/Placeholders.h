#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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

// The profile's placeholders that text holds, in the order above, each once.
std::vector<std::string_view> PlaceholdersIn(std::string_view text);

// The placeholders a listing address takes: where the site is and where it
// is listed, nothing about the person who lists it (#domain# is the site's
// host). The listing check fetches the address with no action of the user,
// so a placeholder of the profile's contact data is never put into one.
inline constexpr std::array<std::string_view, 4> kListingAddressPlaceholders = {"#url#", "#domain#", "#cat#",
                                                                               "#subcat#"};

} // namespace vantorel
