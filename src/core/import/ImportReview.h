#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/OwnDirectoryFile.h"

namespace vantorel {

// A directory the import added as "needs review": its entry in mydirdata.xml
// carries review="yes" and, in reviewnote, the import's doubts, one a line.
// The mark stays until the user keeps the mapping or learns the form again
// (or a family the user teaches refits the directory); until then, opening
// the directory shows the review bar.
struct ImportReview {
    std::string directory;
    std::vector<OwnDirectoryItem> items; // the proposed mapping: field and placeholder
    std::vector<std::string> doubts;     // why the import was unsure (confidence and basis)
};

// The review the named directory awaits, read from the user's own file; nothing
// when it is not one of the user's own directories, or carries no review mark.
std::optional<ImportReview> PendingImportReview(const CDirectoryDatabase& database,
                                                const std::filesystem::path& ownFile, const std::string& directory);

// The review bar's text: the doubts and the proposed mapping, field by field.
std::string DescribeImportReview(const ImportReview& review);

// Takes the review mark (and its doubts) off the directory's entry, in one
// write. False, with the reason, when the file could not be changed.
bool EndImportReview(const std::filesystem::path& ownFile, const std::string& directory, std::string& error);
// The same on the file's text.
std::optional<std::string> EndImportReviewText(std::string_view ownFileBytes, const std::string& directory,
                                               std::string& error);

} // namespace vantorel
