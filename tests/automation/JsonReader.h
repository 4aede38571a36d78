#pragma once

// A small strict JSON reader for the tests: just enough to read a fill plan
// back the way the page script's JSON.parse would, and to refuse what
// JSON.parse refuses.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "automation/FillPlan.h"

namespace vantorel::test {

// Whether the bytes are well-formed UTF-8.
bool IsWellFormedUtf8(std::string_view bytes);

// Reads the string literal at pos (its opening quote) and leaves pos after it.
std::optional<std::string> ReadJsonString(std::string_view json, std::size_t& pos);

// A whole plan as FillPlanToJson writes it; empty on any error or trailing text.
std::optional<FillPlan> ReadFillPlanJson(std::string_view json);

} // namespace vantorel::test
