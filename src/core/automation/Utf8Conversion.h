#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Converts text in an encoding named as iconv names it ("WINDOWS-1252",
// "ISO-8859-2", "CP932") to UTF-8. Each byte that does not belong to the
// encoding, and each byte of a sequence cut short at the end, becomes U+FFFD,
// and the conversion goes on after it, so any input ends in a result. nullopt
// when the system cannot convert from that encoding at all.
std::optional<std::string> ConvertToUtf8(std::string_view text, const std::string& encoding);

} // namespace vantorel
