#include "automation/Placeholders.h"

namespace vantorel {

namespace {

struct Placeholder {
    const char* text;
    std::string CProfile::*field;
};

// The order matters: a field's text is searched by every later step only.
const Placeholder kPlaceholders[] = {
    {"#url#", &CProfile::m_strUrl},
    {"#title#", &CProfile::m_strLinkTitle},
    {"#desc#", &CProfile::m_strDescription},
    {"#cat#", &CProfile::m_strCategory},
    {"#subcat#", &CProfile::m_strSubcategory},
    {"#keywords#", &CProfile::m_strKeywords},
    {"#email#", &CProfile::m_strEmail},
    {"#fname#", &CProfile::m_strFirstName},
    {"#lname#", &CProfile::m_strLastName},
};

} // namespace

std::string ReplaceAllOccurrences(const std::string& text, const std::string& placeholder,
                                  const std::string& replacement) {
    if (placeholder.empty()) {
        return text;
    }
    std::string result;
    result.reserve(text.size());
    std::string::size_type from = 0;
    for (auto found = text.find(placeholder); found != std::string::npos; found = text.find(placeholder, from)) {
        result.append(text, from, found - from);
        result += replacement;
        from = found + placeholder.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string ReplacePlaceholders(const std::string& value, const CProfile& profile) {
    std::string text = value;
    for (const Placeholder& placeholder : kPlaceholders) {
        if (text.find(placeholder.text) != std::string::npos) {
            text = ReplaceAllOccurrences(text, placeholder.text, profile.*placeholder.field);
        }
    }
    return text;
}

} // namespace vantorel
