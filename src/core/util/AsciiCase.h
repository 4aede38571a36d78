#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// The text with the ASCII letters A to Z in lower case and every other byte
// as it is: markup names, charset labels and host names compare this way,
// whatever the locale and whether or not the text is UTF-8.
std::string AsciiLower(std::string_view text);

} // namespace vantorel
