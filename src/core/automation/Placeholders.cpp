/*
 * Puts profile data into form item values through a table that pairs each placeholder text with a
 * pointer to a CProfile member. ReplacePlaceholders applies the table in order and then the
 * profile's custom fields. PlaceholdersIn reports which table entries a text holds.
 */
#include "automation/Placeholders.h"

#include "util/ReplaceAll.h"

namespace vantorel {

namespace {

// The member pointer lets a single loop read whichever profile field an entry names.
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

std::string ReplacePlaceholders(const std::string& value, const CProfile& profile) {
    std::string text = value;
    for (const Placeholder& placeholder : kPlaceholders) {
        // The find test spares a full replacement pass when the placeholder is absent.
        if (text.find(placeholder.text) != std::string::npos) {
            text = ReplaceAllOccurrences(text, placeholder.text, profile.*placeholder.field);
        }
    }
    // The custom fields come after the built-in ones, in the file's order.
    for (const CustomField& field : profile.Extras().fields) {
        // Custom placeholders are built from the field name at each call, wrapped in '#'.
        const std::string placeholder = "#" + field.name + "#";
        if (text.find(placeholder) != std::string::npos) {
            text = ReplaceAllOccurrences(text, placeholder, field.value);
        }
    }
    return text;
}

std::vector<std::string_view> PlaceholdersIn(std::string_view text) {
    std::vector<std::string_view> found;
    // Only the built-in table is searched, so custom fields are never reported.
    for (const Placeholder& placeholder : kPlaceholders) {
        if (text.find(placeholder.text) != std::string_view::npos) {
            found.emplace_back(placeholder.text);
        }
    }
    return found;
}

} // namespace vantorel
