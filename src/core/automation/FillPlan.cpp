/*
 * Turns a directory's items and a profile into fill steps, the page script's JSON and the
 * history's text. TextSets makes the profile once per variant index, and BuildFillPlan fills each
 * item with every set and keeps the distinct results. The JSON and the description then read the
 * texts and choices those steps hold; a choice given to DescribeChosenTexts is an index into a
 * step's texts, in that order.
 */
#include "automation/FillPlan.h"

#include <algorithm>

#include "automation/JsonString.h"
#include "automation/Placeholders.h"
#include "automation/TextVariants.h"

namespace vantorel {

namespace {

// The profile once for each set of texts: its own, then with its k-th title
// and description variants. Only the profile itself when it has none.
std::vector<CProfile> TextSets(const CProfile& profile) {
    const ProfileExtras& extras = profile.Extras();
    // The variant lists may differ in length and the longer one sets the count: two titles and one
    // description give three sets, namely own, (title 0, description 0) and (title 1, own
    // description).
    const std::size_t variants = std::max(extras.titleVariants.size(), extras.descriptionVariants.size());
    std::vector<CProfile> sets(1, profile);
    for (std::size_t k = 0; k < variants; ++k) {
        CProfile set = profile;
        if (k < extras.titleVariants.size()) {
            set.m_strLinkTitle = extras.titleVariants[k];
        }
        if (k < extras.descriptionVariants.size()) {
            set.m_strDescription = extras.descriptionVariants[k];
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

} // namespace

FillPlan BuildFillPlan(const std::vector<DirectoryItem>& items, const CProfile& profile, std::string_view directory) {
    const std::vector<CProfile> sets = TextSets(profile);
    FillPlan plan;
    plan.reserve(items.size());
    for (const DirectoryItem& item : items) {
        // The value is always made from the profile itself, which is also sets[0], so the texts
        // list below starts from it.
        FillStep step{item.name, item.index, ReplacePlaceholders(item.value, profile), {}, {}};
        if (sets.size() > 1) {
            std::vector<std::string> texts{step.value};
            for (std::size_t k = 1; k < sets.size(); ++k) {
                std::string text = ReplacePlaceholders(item.value, sets[k]);
                // A result already seen is kept once, so an item whose value comes out the same
                // with every set ends with one text and leaves texts and choices empty.
                if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
                    texts.push_back(std::move(text));
                }
            }
            if (texts.size() > 1) {
                step.value = texts[ChooseText(texts, std::nullopt, directory)];
                step.choices = TextChoices(texts, directory);
                // Moved only after ChooseText and TextChoices have read it.
                step.texts = std::move(texts);
            }
        }
        plan.push_back(std::move(step));
    }
    return plan;
}

std::string FillPlanToJson(const FillPlan& plan) {
    std::string json = "[";
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const FillStep& step = plan[i];
        if (i != 0) {
            json += ',';
        }
        json += "{\"name\":";
        AppendJsonString(json, step.name);
        json += ",\"index\":";
        json += std::to_string(step.index);
        json += ",\"value\":";
        AppendJsonString(json, step.value);
        if (!step.texts.empty()) {
            json += ",\"texts\":[";
            for (std::size_t k = 0; k < step.texts.size(); ++k) {
                json += k != 0 ? "," : "";
                AppendJsonString(json, step.texts[k]);
            }
            json += "],\"choices\":[";
            for (std::size_t k = 0; k < step.choices.size(); ++k) {
                json += k != 0 ? ",[" : "[";
                json += std::to_string(step.choices[k].first) + "," + std::to_string(step.choices[k].second) + "]";
            }
            json += ']';
        }
        json += '}';
    }
    json += ']';
    return json;
}

std::string DescribeChosenTexts(const FillPlan& plan, const std::vector<int>& choices) {
    std::string description;
    for (std::size_t i = 0; i < plan.size() && i < choices.size(); ++i) {
        const FillStep& step = plan[i];
        // Steps without texts, and choices that are negative or past the end of texts, add no
        // line; the loop also stops where the shorter of the plan and the choices ends.
        if (step.texts.empty() || choices[i] < 0 || static_cast<std::size_t>(choices[i]) >= step.texts.size()) {
            continue;
        }
        if (!description.empty()) {
            description += '\n';
        }
        description += step.name + ": " + step.texts[static_cast<std::size_t>(choices[i])];
    }
    return description;
}

} // namespace vantorel
