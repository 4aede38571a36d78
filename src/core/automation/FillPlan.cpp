#include "automation/FillPlan.h"

#include "automation/JsonString.h"
#include "automation/Placeholders.h"

namespace vantorel {

FillPlan BuildFillPlan(const std::vector<DirectoryItem>& items, const CProfile& profile) {
    FillPlan plan;
    plan.reserve(items.size());
    for (const DirectoryItem& item : items) {
        plan.push_back(FillStep{item.name, item.index, ReplacePlaceholders(item.value, profile)});
    }
    return plan;
}

std::string FillPlanToJson(const FillPlan& plan) {
    std::string json = "[";
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (i != 0) {
            json += ',';
        }
        json += "{\"name\":";
        AppendJsonString(json, plan[i].name);
        json += ",\"index\":";
        json += std::to_string(plan[i].index);
        json += ",\"value\":";
        AppendJsonString(json, plan[i].value);
        json += '}';
    }
    json += ']';
    return json;
}

} // namespace vantorel
