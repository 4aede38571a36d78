#pragma once

#include "profiles/CProfile.h"

#include <string>

namespace vantorel::test {

// The one full profile of the tests: every member set, with texts that hold
// markup characters, quotes and non-ASCII letters, which must reach a page,
// a file or a placeholder as they are. A test that needs one member to say
// something else sets that member afterwards.
//   address     http://NAME.example/tools?a=1&b=2
//   title       Acme "Tools" & <Sons>
//   description Hand-made tools — qualité <b>garantie</b>, 'since' 1999
//   keywords    tools, hammers
//   e-mail      owner@NAME.example
//   name        Zoë Lee
CProfile SampleProfile(const std::string& name, const std::string& category = "", const std::string& subcategory = "");

} // namespace vantorel::test
