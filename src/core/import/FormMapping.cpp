#include "import/FormMapping.h"

#include <algorithm>

#include "import/FieldRules.h"
#include "util/AsciiCase.h"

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

// Whether the field is a numbered copy of another field of the form
// ("TITLE1", "url2" beside "TITLE", "url"): the place for more links than
// the site's own.
bool IsNumberedCopy(const PageForm& form, const FormField& field) {
    const std::string name = AsciiLower(field.name);
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
        --digits;
    }
    if (digits == name.size() || digits == 0) {
        return false;
    }
    std::string base = name.substr(0, digits);
    while (!base.empty() && (base.back() == '_' || base.back() == '-')) {
        base.pop_back();
    }
    return std::any_of(form.fields.begin(), form.fields.end(),
                       [&](const FormField& other) { return &other != &field && AsciiLower(other.name) == base; });
}

// Keeps the surest of the fields that take value (the first of equals).
void KeepOnlyTheSurest(std::vector<MappedField>& fields, const char* value) {
    std::size_t best = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].value == value && (best == fields.size() || fields[i].confidence > fields[best].confidence)) {
            best = i;
        }
    }
    std::vector<MappedField> kept;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].value != value || i == best) {
            kept.push_back(std::move(fields[i]));
        }
    }
    fields = std::move(kept);
}

FormMapping MapByRules(const PageForm& form) {
    FormMapping mapping;
    mapping.mappedBy = "rules";
    std::vector<FieldGuess> guesses; // beside mapping.fields
    for (const FormField& field : form.fields) {
        if (field.key.empty() || IsNumberedCopy(form, field)) {
            continue; // the fill could not find it, or it is for another link
        }
        FieldGuess guess = GuessFieldByRules(field);
        if (guess.placeholder.empty()) {
            continue;
        }
        mapping.fields.push_back(MappedField{field.key, field.index, guess.placeholder, guess.confidence, guess.basis});
        guesses.push_back(std::move(guess));
    }
    const auto count = [&](const char* value, bool sayingOnly) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < mapping.fields.size(); ++i) {
            n += mapping.fields[i].value == value && !(sayingOnly && guesses[i].fallback) ? 1 : 0;
        }
        return n;
    };
    // A text area that says nothing is the description only when no field says it is.
    if (count("#desc#", true) > 0) {
        for (std::size_t i = mapping.fields.size(); i-- > 0;) {
            if (guesses[i].fallback) {
                mapping.fields.erase(mapping.fields.begin() + static_cast<std::ptrdiff_t>(i));
                guesses.erase(guesses.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // A form without a title field whose one name field says only "Name"
    // means the site's name.
    if (count("#title#", false) == 0 && count(kWholeName, false) == 1) {
        for (std::size_t i = 0; i < mapping.fields.size(); ++i) {
            if (mapping.fields[i].value == kWholeName && guesses[i].bareName) {
                mapping.fields[i].value = "#title#";
                mapping.fields[i].basis += ", the form's only name and no title";
            }
        }
    }
    // One address and one title per form.
    KeepOnlyTheSurest(mapping.fields, "#url#");
    KeepOnlyTheSurest(mapping.fields, "#title#");
    // One field takes the whole name: the surest, and none when the form
    // asks for the two parts apart.
    const bool parts = count("#fname#", false) > 0 && count("#lname#", false) > 0;
    if (parts) {
        mapping.fields.erase(std::remove_if(mapping.fields.begin(), mapping.fields.end(),
                                            [](const MappedField& field) { return field.value == kWholeName; }),
                             mapping.fields.end());
    } else {
        KeepOnlyTheSurest(mapping.fields, kWholeName);
    }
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
