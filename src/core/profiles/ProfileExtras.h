#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// A custom field of a profile: "#name#" in a database item's value is
// replaced by its value. Names are lower-case ASCII letters, digits and '-'.
struct CustomField {
    std::string name;
    std::string value;

    bool operator==(const CustomField& other) const { return name == other.name && value == other.value; }
};

// What a profile holds beyond the ten texts of the state file, kept in
// profiles.ini beside it: more titles and descriptions, custom fields, and the
// directories the profile is never sent to.
struct ProfileExtras {
    // The key file group the extras came from or go to; empty until they are
    // first written. It follows the profile through a rename.
    std::string group;
    std::vector<std::string> titleVariants;       // tried after the profile's own title
    std::vector<std::string> descriptionVariants; // tried after the profile's own description
    std::vector<std::string> skip;                // directory names, exactly as listed
    std::vector<CustomField> fields;              // in the file's order, each name once

    // True when there is nothing beyond the group's name to keep.
    bool HoldsNothing() const {
        return titleVariants.empty() && descriptionVariants.empty() && skip.empty() && fields.empty();
    }
    bool Skips(std::string_view directory) const;
    // The field's value, or nullptr when the profile has no such field.
    const std::string* Field(std::string_view name) const;

    bool operator==(const ProfileExtras& other) const {
        return group == other.group && titleVariants == other.titleVariants &&
               descriptionVariants == other.descriptionVariants && skip == other.skip && fields == other.fields;
    }
    bool operator!=(const ProfileExtras& other) const { return !(*this == other); }
};

// Whether text is a custom field's name: one or more lower-case ASCII
// letters, digits and '-'.
bool IsCustomFieldName(std::string_view text);

// Custom fields as the user edits them in one text: one field a line,
// "name=value". FormatCustomFieldLines writes them so, each line ending in a
// line feed. ParseCustomFieldLines reads such a text back: spaces and tabs
// around the name and the value are dropped, blank lines are passed over, and
// the value is everything after the first '='. False, with fields left as they
// were and a sentence for the user in problem, when a line has no '=', a name
// is not a custom field's name, or a name comes twice.
std::string FormatCustomFieldLines(const std::vector<CustomField>& fields);
bool ParseCustomFieldLines(std::string_view text, std::vector<CustomField>& fields, std::string& problem);

} // namespace vantorel
