#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The evidence of a submission: a PNG picture of the filled page as it was
// sent, and one of the answer page as it was checked, kept in the data
// folder's evidence/ folder.
enum class EvidenceKind { Submitted, Answer };

// What evidence is kept: whether at all, the most bytes all pictures
// together may take (the oldest go first once a new one passes it), and the
// most one picture may take (a larger one is not kept at all, so that no one
// page can push every other picture out).
struct EvidenceOptions {
    bool enabled = true;
    std::uint64_t sizeLimit = 200ull << 20;
    std::uint64_t pictureLimit = 4ull << 20;
};

// The tallest part of a page a picture shows, in pixels: the top of a page
// that is taller is kept, and the picture says so.
inline constexpr int kEvidenceTallestPicture = 10000;

// The text a picture of a page carries when it is not the whole page at its
// size (a PNG text chunk, shown where the picture is listed): the pixels of
// the page, of the part shown, and the picture's own. Empty when the picture
// is the whole page, unscaled.
std::string EvidencePictureNote(int pageWidth, int pageHeight, int shownHeight, int pictureWidth, int pictureHeight);

// The keyword of that PNG text chunk.
inline constexpr const char* kEvidenceNoteKeyword = "Comment";

// The files of this program that a crash can leave behind: a picture being
// written in evidence/ (".writing-" and six letters or digits).
bool IsEvidenceLeftoverName(std::string_view name);

// A name, made safe as a part of a file name: letters, digits, '-' and '_'
// are kept, every other byte becomes '_', and it holds at most 40 bytes. It
// never is empty, never starts with '.', and never holds '/': a name read
// from a database cannot leave the folder.
std::string EvidenceNamePart(std::string_view name);

// The file name of a picture: the profile's and the directory's names, a
// short hash of both (two names made alike by EvidenceNamePart still differ),
// the date and time in UTC, and the kind:
// "Profile__Directory__1a2b3c4d__20261215-015500-submitted.png".
std::string EvidenceFileName(const std::string& profile, const std::string& directory, std::time_t when,
                             EvidenceKind kind);

// Whether a file name is one EvidenceFileName makes: only those are ever
// removed to keep the folder under its limit.
bool IsEvidenceFileName(std::string_view name);

// The data folder's evidence/ folder.
class EvidenceFolder {
public:
    explicit EvidenceFolder(std::filesystem::path folder, EvidenceOptions options = {});

    // Writes one picture (the bytes of a PNG file) under its name, made
    // private (the folder 0700, the file 0600) and whole (written aside and
    // renamed). Then removes the oldest pictures until all of them fit the
    // limit; the new one stays even when it alone passes it. A picture larger
    // than the limit of one picture is not written, and nothing is removed
    // for it. Returns the file written; empty with error when nothing was
    // written, or when evidence is off (error empty then).
    std::filesystem::path Save(const std::string& profile, const std::string& directory, std::time_t when,
                               EvidenceKind kind, const std::string& png, std::string& error) const;

    // The pictures of a directory for a profile, oldest first.
    std::vector<std::filesystem::path> PicturesOf(const std::string& profile, const std::string& directory) const;

    // Removes the oldest pictures (by time of writing, then name) until the
    // rest take at most limit bytes, sparing keep. Files that are not
    // pictures of this program are never removed nor counted, apart from the
    // pictures still being written (or left half written by a crash, until
    // the next start removes them): those count, and stay.
    void Trim(std::uint64_t limit, const std::filesystem::path& keep = {}) const;

    const std::filesystem::path& Path() const { return m_folder; }
    const EvidenceOptions& Options() const { return m_options; }

private:
    std::filesystem::path m_folder;
    EvidenceOptions m_options;
};

} // namespace vantorel
