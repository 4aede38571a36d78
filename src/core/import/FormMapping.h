#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directorydb/FormFamilies.h"
#include "directorydb/OwnDirectoryFile.h"
#include "import/PageForms.h"

namespace vantorel {

// One field the import will fill, and how sure it is of it.
struct MappedField {
    std::string name;        // the element's name or id, as the fill finds it
    int32_t index = 0;
    std::string value;       // placeholders: "#url#", "#fname# #lname#", ...
    double confidence = 0;   // 1 for a family's item
    std::string basis;       // what decided ("family Example", "label \"Titre\"")
};

// How a form's fields map to the profile's placeholders.
struct FormMapping {
    std::vector<MappedField> fields;
    std::string mappedBy;            // "family:NAME" or "rules"
    bool needsReview = false;
    std::vector<std::string> doubts; // why it needs review, in words
};

// The form's field names as a family's signature names them: each field's
// name and id, once each, in document order.
std::vector<std::string> FormFieldNames(const PageForm& form);

// Maps the form: by the first family whose signature it holds (the family's
// items for the fields the form has), else field by field by the rules. A
// person's whole name goes to one field at most, and to none when the form
// asks for first and last name apart. The mapping needs review when no field
// takes the address, a field's confidence is below kSureConfidence, or a
// required field is left empty.
FormMapping MapForm(const PageForm& form, const FamilyStore& families);

// The mapping as the items of a directory entry.
std::vector<OwnDirectoryItem> MappingItems(const FormMapping& mapping);

} // namespace vantorel
