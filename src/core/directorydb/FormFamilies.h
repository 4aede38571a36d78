#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directorydb/OwnDirectoryFile.h"

namespace vantorel {

// A family of directory forms: the submission form of one directory script,
// which has the same field names on every site that runs it. In families.xml:
//
//   <r>
//     <family name="Example Script">
//       <field name="url"/>            the signature: every field name the form must have
//       <field name="title"/>
//       <item name="url" index="0" type="edit" value="#url#"/>   as in a directory element
//     </family>
//   </r>
struct FormFamily {
    std::string name;
    std::vector<std::string> signature;
    std::vector<OwnDirectoryItem> items;
    bool shipped = false; // one of the program's own, not the user's
};

// The families of a families.xml text, in document order; nothing, with the
// reason in error, when it is not well formed or its document element is not
// r. A family without a name, or with fewer than two signature fields (which
// would match too many forms), is left out; an item without a name too.
std::optional<std::vector<FormFamily>> ParseFamilies(std::string_view xml, std::string& error);

// The families the program ships (data/families.xml, compiled in).
const std::vector<FormFamily>& ShippedFamilies();

// A family learned from a form the user filled by hand: its signature is the
// form's field names (each once, in their order; empty names left out), its
// items those learned.
FormFamily FamilyFromLearnedForm(const std::string& name, const std::vector<std::string>& formFieldNames,
                                 const std::vector<OwnDirectoryItem>& items);

// Adds the family to the text of the user's families.xml (empty: no file
// yet), or replaces the user's family of the same name; everything else in
// the text is kept. Nothing, with the reason, when the text is not a
// families file.
std::optional<std::string> PutFamily(std::string_view fileBytes, const FormFamily& family, std::string& error);

// Teaches a family to the directories imported before it: every directory
// of the user's own directories (the text of mydirdata.xml) that the import
// added and whose recorded form (its formfields attribute) holds the family's
// signature gets the family's items for the fields that form has, and the
// family as what mapped it (imported="family:NAME"; its review mark goes).
// Everything else is kept. Gives the new text and how many directories
// changed; nothing, with the reason, when the text is not a directory database.
std::optional<std::string> ApplyFamilyToImported(std::string_view ownFileBytes, const FormFamily& family,
                                                 std::size_t& changed, std::string& error);
// The same on the file, written in one step only when a directory changed.
bool ApplyFamilyToImportedFile(const std::filesystem::path& ownFile, const FormFamily& family, std::size_t& changed,
                               std::string& error);

// The shipped families and the user's own (families.xml in the data folder).
class FamilyStore {
public:
    FamilyStore();

    // Reads the user's file: a missing one means none. False with the reason
    // when it is there but cannot be read or is damaged; the user's families
    // are then none, and AddFamily refuses to write over the file.
    bool LoadUserFile(const std::filesystem::path& file, std::string& error);
    // The same from the file's text.
    bool LoadUserText(std::string_view xml, std::string& error);

    // The user's families first, then the shipped ones.
    const std::vector<FormFamily>& Families() const { return m_families; }

    // The family whose signature the form's field names hold: of several, the
    // one with the longest signature, the user's before the shipped on a tie.
    const FormFamily* Match(const std::vector<std::string>& formFieldNames) const;

    // Adds (or replaces by name) one of the user's families in the file read
    // by LoadUserFile, written in one step through a temporary file, and to
    // this store. False with the reason in error; the file is then as it was.
    bool AddFamily(const FormFamily& family, std::string& error);

private:
    void Combine(std::vector<FormFamily> user);

    std::filesystem::path m_userFile;
    bool m_userFileDamaged = false;
    std::vector<FormFamily> m_families;
};

} // namespace vantorel
