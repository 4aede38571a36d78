#pragma once

#include <optional>
#include <string>

namespace vantorel {

// The value of an environment variable; none when it is unset or empty, as an
// empty value means "not set" for every variable the program reads.
std::optional<std::string> NonEmptyEnvironment(const char* name);

} // namespace vantorel
