#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directorydb/CDirectoryDatabase.h"
#include "profiles/CProfile.h"

namespace vantorel {

// One element to fill: the index-th element (from 0) whose name or id is
// `name`, to receive `value`, the item's value with the profile put in.
struct FillStep {
    std::string name;
    int32_t index = 0;
    std::string value;

    bool operator==(const FillStep& other) const {
        return name == other.name && index == other.index && value == other.value;
    }
};

// What a fill does to the page, in the database's item order. Whether an
// element exists and what it is only the page can tell, so the plan holds a
// step for every item.
using FillPlan = std::vector<FillStep>;

// The plan for a directory's items and a profile: each item's name and index,
// and its value after ReplacePlaceholders. The item's type plays no part.
FillPlan BuildFillPlan(const std::vector<DirectoryItem>& items, const CProfile& profile);

// Asks the database for the directory's items, with the profile's category and
// subcategory, and builds the plan from them. The database reports its own
// errors; an unknown directory or an unloaded database gives an empty plan.
FillPlan BuildFillPlan(CDirectoryDatabase& database, const std::string& directory, const CProfile& profile);

// The plan as the page script takes it, a JSON array of
// {"name": text, "index": integer, "value": text}, in plan order. Valid JSON for
// any bytes in the plan (see AppendJsonString for ill-formed UTF-8).
std::string FillPlanToJson(const FillPlan& plan);

} // namespace vantorel
