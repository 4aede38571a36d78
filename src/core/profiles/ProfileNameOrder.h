#pragma once

#include <string>

namespace vantorel {

// Orders two profile names alphabetically with ASCII letter case ignored and
// byte by byte otherwise, so the order does not depend on the locale and any
// bytes can be compared. Returns <0, 0 or >0. The profile selector and the
// Profile Manager's list both sort by it.
int CompareProfileNames(const std::string& a, const std::string& b);

} // namespace vantorel
