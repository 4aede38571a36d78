#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directorydb/CDirectoryDatabase.h"
#include "profiles/CProfile.h"

namespace vantorel {

// One element to fill: the index-th element (from 0) whose name or id is
// `name`, to receive `value`, the item's value with the profile put in.
//
// When the profile has title or description variants and the item's value
// comes out differently with them, texts holds every distinct value (the one
// made with the profile's own texts first) and choices which of them a field
// gets for its maxlength (see TextChoices); value is the one a field without
// a maxlength gets. Otherwise both are empty.
struct FillStep {
    std::string name;
    int32_t index = 0;
    std::string value;
    std::vector<std::string> texts{};
    std::vector<std::pair<std::size_t, std::size_t>> choices{};

    bool operator==(const FillStep& other) const {
        return name == other.name && index == other.index && value == other.value && texts == other.texts &&
               choices == other.choices;
    }
};

// What a fill does to the page, in the database's item order. Whether an
// element exists and what it is only the page can tell, so the plan holds a
// step for every item.
using FillPlan = std::vector<FillStep>;

// The plan for a directory's items and a profile: each item's name and index,
// and its value after ReplacePlaceholders. The item's type plays no part.
// With variants, the k-th text set is the profile with its k-th title and
// k-th description variant (its own where it has fewer), and the directory's
// name picks among the texts that fit (ChooseText).
FillPlan BuildFillPlan(const std::vector<DirectoryItem>& items, const CProfile& profile,
                       std::string_view directory = {});

// Asks the database for the directory's items, with the profile's category and
// subcategory, and builds the plan from them. The database reports its own
// errors; an unknown directory or an unloaded database gives an empty plan.
FillPlan BuildFillPlan(CDirectoryDatabase& database, const std::string& directory, const CProfile& profile);

// The plan as the page script takes it, a JSON array of
// {"name": text, "index": integer, "value": text}, in plan order, a step with
// texts adding "texts": [text, ...] and "choices": [[integer, integer], ...].
// Valid JSON for any bytes in the plan (see AppendJsonString for ill-formed UTF-8).
std::string FillPlanToJson(const FillPlan& plan);

// Which texts a fill chose, as the history keeps them: for each step with
// texts whose choice is one of them, a line "<name>: <text>", in plan order,
// joined by line feeds; "" when there was no choice.
std::string DescribeChosenTexts(const FillPlan& plan, const std::vector<int>& choices);

} // namespace vantorel
