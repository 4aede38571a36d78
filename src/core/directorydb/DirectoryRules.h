#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/DirectoryModel.h"

namespace vantorel {

// The value of the first cond of the variable that applies to this category
// and subcategory and has a `value` attribute; empty when no cond decides (or
// the deciding one is empty). A cond's category and subcategory, when
// present, must equal the profile's exactly.
std::string_view ResolveVariable(const DirectoryModel& model, const VariableRecord& variable, std::string_view category,
                                 std::string_view subcategory);

// Reads an item's `index` the way the C library's atoi does
// (ParseLeadingInteger), saturating at the limits of int32_t.
int32_t ParseIndex(std::string_view text);

// "edit", "combobox" or "checkbox", exactly; anything else has no type.
std::optional<ControlType> ControlTypeFromText(std::string_view text);

} // namespace vantorel
