#include "profiles/ProfileExtras.h"

#include <algorithm>

namespace vantorel {

bool ProfileExtras::Skips(std::string_view directory) const {
    return std::find(skip.begin(), skip.end(), directory) != skip.end();
}

const std::string* ProfileExtras::Field(std::string_view name) const {
    for (const CustomField& field : fields) {
        if (field.name == name) {
            return &field.value;
        }
    }
    return nullptr;
}

bool IsCustomFieldName(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

} // namespace vantorel
