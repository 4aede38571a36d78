#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directorydb/DirectoryModel.h"

struct _xmlNode;

namespace vantorel {

// One field of a directory's form, as the user's own directories keep it.
struct OwnDirectoryItem {
    std::string name;  // name or id of the page element
    int32_t index = 0; // which element of that name, from 0
    std::string value; // the text to put in; may hold the profile's placeholders
};

// A directory the user made, in the terms of dirdata.xml's format: its
// `directory` element's attributes and its `item` children (all of type edit).
struct OwnDirectory {
    std::string name;
    std::string submiturl;
    std::string onsubmit;
    std::vector<OwnDirectoryItem> items;
    // Further attributes of the element, written as they are (the import's
    // record of how the form was mapped). Other programs reading the file
    // ignore attributes they do not know; on a replacement, attributes not
    // named here keep their value.
    std::vector<std::pair<std::string, std::string>> attributes = {};
};

// Why text cannot be written as it is into mydirdata.xml: it holds bytes that
// are not UTF-8 or a character that stored text may not hold (a control
// character other than tab, line feed and carriage return, a non-character
// such as U+FFFE or U+FFFF; see IsStorableCharacter). A file holding such text
// would not read back, or could drive a terminal. Empty when it can.
std::string RefuseXmlText(std::string_view text);
// The text without those characters and bytes (MakeStorable, dropping them);
// whether any were dropped.
bool DropNonXmlCharacters(std::string& text);

// Why a name cannot be given to a new directory; empty when it can. taken
// says whether some directory of either file already has the name.
std::string RefuseDirectoryName(const std::string& name, bool taken);
// Why an address cannot be a submission page; empty when it is an http or
// https address.
std::string RefuseSubmissionAddress(const std::string& address);

// The first directory of that name in model, read back as the user's own
// directory (its items as the file lists them, without variables applied).
std::optional<OwnDirectory> ReadOwnDirectory(const DirectoryModel& model, std::string_view name);

// Changes to the text of mydirdata.xml. Each takes the file's bytes (empty:
// there is no file yet) and gives the new bytes, or nothing with the reason
// in error when the text is not a directory database (the file is then never
// to be written over), or when the new text would not read back as one: a
// directory's name or address or an item's name that RefuseXmlText refuses
// is refused; characters it names are dropped from the success text and the
// values. Everything else in the file (comments, other
// directories, variables, attributes this program does not know) is kept.
//
// Adds the directory at the end, or, when replacedName names a directory of
// the file, puts it in that directory's place: its name, address, success
// text and items are replaced, its variables and other attributes stay.
std::optional<std::string> PutOwnDirectory(std::string_view fileBytes, const OwnDirectory& directory,
                                           const std::string* replacedName, std::string& error);
// Adds the directories at the end, in their order, in one change. A
// directory that cannot be written (see above), or that alone would leave a
// file that does not read back, is left out and the others go in: refused
// gets one reason per directory, empty for each one added.
std::optional<std::string> AddOwnDirectories(std::string_view fileBytes, const std::vector<OwnDirectory>& directories,
                                             std::vector<std::string>& refused, std::string& error);
// Removes the first directory of that name.
std::optional<std::string> RemoveOwnDirectory(std::string_view fileBytes, const std::string& name,
                                              std::string& error);

// Changes attributes of the first directory of that name: each of set gets
// its value (added when missing), each of removed goes; its name, address,
// items and everything else stay. A value that RefuseXmlText refuses is
// refused, and so is a change of name or submiturl (which the list and the
// sent marks rely on). The directory's success text is its onsubmit attribute.
std::optional<std::string> ChangeOwnAttributes(std::string_view fileBytes, const std::string& name,
                                               const std::vector<std::pair<std::string, std::string>>& set,
                                               const std::vector<std::string>& removed, std::string& error);

// The attributes of the first directory of that name, in document order;
// nothing, with the reason in error, when the text is not a directory
// database or has no such directory.
std::optional<std::vector<std::pair<std::string, std::string>>>
ReadOwnAttributes(std::string_view fileBytes, const std::string& name, std::string& error);

// Replaces the item children of a directory element with the items, each of
// type edit; its other children stay.
void PutOwnItems(_xmlNode* directory, const std::vector<OwnDirectoryItem>& items);

// Reads a file whole; a missing file reads as empty. False with the reason
// in error when it is there but cannot be read.
bool ReadWholeFileOrNothing(const std::filesystem::path& file, std::string& bytes, std::string& error);

// The file itself: read whole (a missing file reads as empty), changed, and
// written in one step through a temporary file renamed over the old one, so
// that it is never left half written. False with the reason in error when it
// could not be read, changed or written; the file is then as it was.
bool PutOwnDirectoryInFile(const std::filesystem::path& file, const OwnDirectory& directory,
                           const std::string* replacedName, std::string& error);
bool AddOwnDirectoriesToFile(const std::filesystem::path& file, const std::vector<OwnDirectory>& directories,
                             std::vector<std::string>& refused, std::string& error);
bool RemoveOwnDirectoryFromFile(const std::filesystem::path& file, const std::string& name, std::string& error);
bool ChangeOwnAttributesInFile(const std::filesystem::path& file, const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& set,
                               const std::vector<std::string>& removed, std::string& error);

} // namespace vantorel
