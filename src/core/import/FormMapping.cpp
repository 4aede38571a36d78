#include "import/FormMapping.h"

#include <algorithm>

#include "import/FieldRules.h"

namespace vantorel {
namespace {

constexpr const char* kWholeName = "#fname# #lname#";

bool HasKey(const PageForm& form, const std::string& name) {
    return std::any_of(form.fields.begin(), form.fields.end(),
                       [&](const FormField& field) { return field.name == name || field.id == name; });
}

void JudgeMapping(const PageForm& form, FormMapping& mapping) {
    const bool hasUrl = std::any_of(mapping.fields.begin(), mapping.fields.end(), [](const MappedField& field) {
        return field.value.find("#url#") != std::string::npos;
    });
    if (!hasUrl) {
        mapping.doubts.push_back("no field takes the site's address");
    }
    for (const MappedField& field : mapping.fields) {
        if (field.confidence < kSureConfidence) {
            mapping.doubts.push_back("unsure of " + field.name + " as " + field.value + " (" + field.basis + ")");
        }
    }
    // A family says how its form is filled; a field it leaves out is left out on purpose.
    for (const FormField& field : form.fields) {
        if (mapping.mappedBy != "rules" || !field.required || IsNeverFilled(field)) {
            continue;
        }
        const bool filled = std::any_of(mapping.fields.begin(), mapping.fields.end(), [&](const MappedField& mapped) {
            return mapped.name == field.key && mapped.index == field.index;
        });
        if (!filled) {
            mapping.doubts.push_back("the required field " + (field.key.empty() ? std::string("without a name") : field.key) +
                                     " is left empty");
        }
    }
    mapping.needsReview = !mapping.doubts.empty();
}

FormMapping MapByFamily(const PageForm& form, const FormFamily& family) {
    FormMapping mapping;
    mapping.mappedBy = "family:" + family.name;
    for (const OwnDirectoryItem& item : family.items) {
        if (HasKey(form, item.name)) {
            mapping.fields.push_back(MappedField{item.name, item.index, item.value, 1.0, "family " + family.name});
        }
    }
    return mapping;
}

FormMapping MapByRules(const PageForm& form) {
    FormMapping mapping;
    mapping.mappedBy = "rules";
    for (const FormField& field : form.fields) {
        if (field.key.empty()) {
            continue; // the fill could not find it
        }
        const FieldGuess guess = GuessFieldByRules(field);
        if (guess.placeholder.empty()) {
            continue;
        }
        mapping.fields.push_back(MappedField{field.key, field.index, guess.placeholder, guess.confidence, guess.basis});
    }
    const auto has = [&](const char* value) {
        return std::any_of(mapping.fields.begin(), mapping.fields.end(),
                           [&](const MappedField& field) { return field.value == value; });
    };
    // One field takes the whole name: the surest, and none when the form
    // asks for the two parts apart.
    const bool parts = has("#fname#") && has("#lname#");
    auto best = mapping.fields.end();
    for (auto it = mapping.fields.begin(); it != mapping.fields.end(); ++it) {
        if (it->value == kWholeName && !parts && (best == mapping.fields.end() || it->confidence > best->confidence)) {
            best = it;
        }
    }
    std::vector<MappedField> kept;
    for (auto it = mapping.fields.begin(); it != mapping.fields.end(); ++it) {
        if (it->value != kWholeName || it == best) {
            kept.push_back(std::move(*it));
        }
    }
    mapping.fields = std::move(kept);
    return mapping;
}

} // namespace

std::vector<std::string> FormFieldNames(const PageForm& form) {
    std::vector<std::string> names;
    for (const FormField& field : form.fields) {
        for (const std::string* name : {&field.name, &field.id}) {
            if (!name->empty() && std::find(names.begin(), names.end(), *name) == names.end()) {
                names.push_back(*name);
            }
        }
    }
    return names;
}

FormMapping MapForm(const PageForm& form, const FamilyStore& families) {
    const FormFamily* family = families.Match(FormFieldNames(form));
    FormMapping mapping = family != nullptr ? MapByFamily(form, *family) : MapByRules(form);
    JudgeMapping(form, mapping);
    return mapping;
}

std::vector<OwnDirectoryItem> MappingItems(const FormMapping& mapping) {
    std::vector<OwnDirectoryItem> items;
    for (const MappedField& field : mapping.fields) {
        items.push_back(OwnDirectoryItem{field.name, field.index, field.value});
    }
    return items;
}

} // namespace vantorel
