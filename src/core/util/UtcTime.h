#pragma once

#include <cstdint>
#include <string>

namespace vantorel {

// A count of seconds since 1970 as people read it, in UTC, with its number:
// "1797270000 (2026-12-14 17:40:00 UTC)"; the number alone when it is past
// any date the system can show.
std::string UtcTimeText(std::uint64_t seconds);

} // namespace vantorel
