/*
 * Reads, describes and clears the review mark that an import leaves on one of the user's own
 * directory entries: the attributes review and reviewnote. PendingImportReview checks the loaded
 * database first and reads the file only for an imported own directory. DescribeImportReview turns
 * the result into the bar's text. The two End functions remove both attributes in one change, one
 * on a file and one on its text.
 */
#include "import/ImportReview.h"

namespace vantorel {

namespace {

const char kReview[] = "review";
const char kReviewNote[] = "reviewnote";

} // namespace

std::optional<ImportReview> PendingImportReview(const CDirectoryDatabase& database,
                                                const std::filesystem::path& ownFile, const std::string& directory) {
    // Only an imported directory of the user's own can carry the mark; the
    // file is read only for those.
    if (!database.IsOwnDirectory(directory)) {
        return std::nullopt;
    }
    // The entry must carry an imported value with text; otherwise no review is pending.
    const DirectoryRecord* record = database.OwnModel().FindFirst(directory);
    if (record == nullptr || !database.OwnModel().Text(record->imported).has_value()) {
        return std::nullopt;
    }
    std::string bytes;
    std::string error;
    // A file that cannot be read or parsed yields no review rather than an error.
    if (!ReadWholeFileOrNothing(ownFile, bytes, error)) {
        return std::nullopt;
    }
    const auto attributes = ReadOwnAttributes(bytes, directory, error);
    if (!attributes) {
        return std::nullopt;
    }
    ImportReview review;
    bool marked = false;
    for (const auto& [name, value] : *attributes) {
        if (name == kReview) {
            // Only exactly "yes" marks the entry, and a later review attribute overrides an
            // earlier one.
            marked = value == "yes";
        } else if (name == kReviewNote) {
            // Splits the note on line breaks and skips empty lines, so "a\n\nb" gives the doubts
            // "a" and "b"; an empty note gives none.
            for (std::size_t at = 0; at <= value.size();) {
                const std::size_t end = std::min(value.find('\n', at), value.size());
                if (end > at) {
                    review.doubts.push_back(value.substr(at, end - at));
                }
                at = end + 1;
            }
        }
    }
    if (!marked) {
        return std::nullopt;
    }
    review.directory = directory;
    // The proposed items come from the loaded model, not the file just read; if the model has no
    // entry, the list stays empty.
    if (std::optional<OwnDirectory> own = ReadOwnDirectory(database.OwnModel(), directory)) {
        review.items = std::move(own->items);
    }
    return review;
}

std::string DescribeImportReview(const ImportReview& review) {
    std::string text = review.directory + " was imported with a mapping the import is not sure of";
    text += review.doubts.empty() ? "." : ":";
    for (const std::string& doubt : review.doubts) {
        text += "\n  \xE2\x80\xA2 " + doubt;
    }
    text += "\nProposed: ";
    if (review.items.empty()) {
        text += "no field is filled.";
    }
    for (std::size_t i = 0; i < review.items.size(); ++i) {
        text += (i == 0 ? "" : ", ") + review.items[i].name + " \xE2\x86\x92 " + review.items[i].value;
    }
    text += "\nCorrect the form on the page if need be, then press Learn This Form to keep what it holds; or keep "
            "the mapping as it is.";
    return text;
}

std::optional<std::string> EndImportReviewText(std::string_view ownFileBytes, const std::string& directory,
                                               std::string& error) {
    // Nothing is set; only the two review attributes are removed.
    return ChangeOwnAttributes(ownFileBytes, directory, {}, {kReview, kReviewNote}, error);
}

bool EndImportReview(const std::filesystem::path& ownFile, const std::string& directory, std::string& error) {
    return ChangeOwnAttributesInFile(ownFile, directory, {}, {kReview, kReviewNote}, error);
}

} // namespace vantorel
