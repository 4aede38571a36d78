/*
 * Keeps PNG pictures of submissions in one folder, under names built from a profile, a directory,
 * a UTC time and a kind, and holds the folder's total size under a limit. Save checks the
 * picture's size and writes the bytes to a private temporary file. It then renames that file to
 * the first free name and calls Trim, sparing the new file. PicturesOf finds a directory's
 * pictures again by the shared PicturePrefix. Both PicturesOf and Trim also check the name pattern
 * that EvidenceFileName produces.
 */
#include "history/Evidence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace vantorel {
namespace {

// Each name part keeps at most 40 input bytes, so file names stay bounded whatever names are read.
constexpr std::size_t kLongestPart = 40;

const char* KindName(EvidenceKind kind) {
    return kind == EvidenceKind::Submitted ? "submitted" : "answer";
}

// FNV-1a: a short, stable tag of the names, not a secret.
std::string NamesHash(const std::string& profile, const std::string& directory) {
    std::uint32_t hash = 2166136261u;
    auto add = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 16777619u;
    };
    for (const char c : profile) {
        add(static_cast<unsigned char>(c));
    }
    // A zero byte between the two names keeps ("ab", "c") and ("a", "bc") from hashing alike.
    add(0);
    for (const char c : directory) {
        add(static_cast<unsigned char>(c));
    }
    // Eight zero-padded hex digits plus the terminating NUL, as the pattern's [0-9a-f]{8}
    // requires.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

// The start every picture of this profile and directory has.
std::string PicturePrefix(const std::string& profile, const std::string& directory) {
    // EvidenceFileName and PicturesOf both build the prefix here, so a directory's pictures are
    // found by a plain prefix compare. The hash keeps apart names that EvidenceNamePart makes
    // alike, such as "a.b" and "a/b", which both become "a_b".
    return EvidenceNamePart(profile) + "__" + EvidenceNamePart(directory) + "__" + NamesHash(profile, directory) +
           "__";
}

// write may take fewer bytes than asked, so the loop resumes at the first unwritten byte; any
// negative return fails the whole write.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

struct Picture {
    std::filesystem::path path;
    std::filesystem::file_time_type written;
    std::uint64_t size;
};

} // namespace

std::string EvidenceNamePart(std::string_view name) {
    std::string part;
    for (const char c : name.substr(0, kLongestPart)) {
        // Bytes of non-ASCII characters fall outside these ranges and each becomes '_', so a
        // two-byte UTF-8 letter becomes "__".
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        part += safe ? c : '_';
    }
    return part.empty() ? "_" : part;
}

std::string EvidenceFileName(const std::string& profile, const std::string& directory, std::time_t when,
                             EvidenceKind kind) {
    std::tm utc{};
    // gmtime_r gives UTC, so names do not depend on the local zone; "%Y%m%d-%H%M%S" makes 15
    // characters, such as "20261215-015500".
    gmtime_r(&when, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &utc);
    return PicturePrefix(profile, directory) + date + "-" + KindName(kind) + ".png";
}

bool IsEvidenceFileName(std::string_view name) {
    // GLib's regular expressions: std::regex trips the sanitizer build's warnings.
    const std::string text(name);
    // A name holding a NUL byte is refused first, since c_str() would hand GLib only the text
    // before it. G_REGEX_DOLLAR_ENDONLY keeps "$" from matching before a final newline, so
    // "x.png\n" fails.
    return text.find('\0') == std::string::npos &&
           g_regex_match_simple(
               "^[A-Za-z0-9_-]+__[0-9a-f]{8}__[0-9]{8}-[0-9]{6}-(submitted|answer)(-[0-9]{1,4})?\\.png$", text.c_str(),
               G_REGEX_DOLLAR_ENDONLY, static_cast<GRegexMatchFlags>(0));
}

std::string EvidencePictureNote(int pageWidth, int pageHeight, int shownHeight, int pictureWidth, int pictureHeight) {
    std::string note;
    if (shownHeight < pageHeight) {
        note = "Clipped: the page is " + std::to_string(pageHeight) + " pixels tall; its top " +
               std::to_string(shownHeight) + " are shown.";
    }
    // Example: a page 800 wide and 15000 tall, shown to 10000 and pictured at 400x5000, gets both
    // sentences joined by a space; pictured at 800x10000, it gets only the clipped one.
    if (pictureWidth != pageWidth || pictureHeight != shownHeight) {
        note += std::string(note.empty() ? "" : " ") + "Scaled from " + std::to_string(pageWidth) + "x" +
                std::to_string(shownHeight) + " to " + std::to_string(pictureWidth) + "x" +
                std::to_string(pictureHeight) + " pixels to fit the limit of one picture.";
    }
    return note;
}

bool IsEvidenceLeftoverName(std::string_view name) {
    const std::string text(name);
    return text.find('\0') == std::string::npos &&
           g_regex_match_simple("^\\.writing-[A-Za-z0-9]{6}$", text.c_str(), G_REGEX_DOLLAR_ENDONLY,
                                static_cast<GRegexMatchFlags>(0));
}

EvidenceFolder::EvidenceFolder(std::filesystem::path folder, EvidenceOptions options)
    : m_folder(std::move(folder)), m_options(options) {}

std::filesystem::path EvidenceFolder::Save(const std::string& profile, const std::string& directory,
                                           std::time_t when, EvidenceKind kind, const std::string& png,
                                           std::string& error) const {
    error.clear();
    if (!m_options.enabled) {
        return {};
    }
    // Checked before the folder is made or anything is written, so an oversized picture leaves the
    // folder and its pictures untouched.
    if (png.size() > m_options.pictureLimit) {
        error = "The evidence picture of " + directory + " takes " + std::to_string(png.size()) +
                " bytes, more than the limit of " + std::to_string(m_options.pictureLimit) +
                " bytes for one picture: it is not kept, and no other picture is removed for it.";
        return {};
    }
    // An existing folder (EEXIST) is accepted, and chmod then narrows it to 0700 even if it was
    // made earlier with wider rights.
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "The evidence folder " + m_folder.string() + " could not be made.";
        return {};
    }
    ::chmod(m_folder.c_str(), 0700);
    std::string temporary = (m_folder / ".writing-XXXXXX").string();
    // mkstemp rewrites the X's inside the string itself, so it needs this writable copy.
    const int fd = ::mkstemp(temporary.data()); // made 0600
    if (fd < 0) {
        error = "The evidence picture could not be written in " + m_folder.string() + ".";
        return {};
    }
    // fsync runs before the rename, so the final name never points at bytes still unwritten; close
    // runs whatever the outcome.
    const bool written = WriteAll(fd, png) && ::fsync(fd) == 0;
    ::close(fd);
    // Two pictures of one kind in one second (a quick second submission)
    // each keep a name of their own.
    const std::string name = EvidenceFileName(profile, directory, when, kind);
    std::filesystem::path target = m_folder / name;
    std::error_code ignored;
    // Tries name, then name-2 up to name-9999; when all are taken, the loop ends on a taken target
    // and Save fails below.
    for (int n = 2; std::filesystem::exists(target, ignored) && n < 10000; ++n) {
        target = m_folder / (name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".png");
    }
    // On any failure the temporary file is unlinked, so a failed write leaves no leftover.
    if (!written || std::filesystem::exists(target, ignored) || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        error = "The evidence picture " + target.string() + " could not be written.";
        return {};
    }
    Trim(m_options.sizeLimit, target);
    return target;
}

std::vector<std::filesystem::path> EvidenceFolder::PicturesOf(const std::string& profile,
                                                              const std::string& directory) const {
    const std::string prefix = PicturePrefix(profile, directory);
    std::vector<std::filesystem::path> pictures;
    std::error_code error;
    // A missing folder or a read error stops the walk; the pictures found so far are still sorted
    // and returned.
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && IsEvidenceFileName(name) &&
            it->is_regular_file(error) && !it->is_symlink(error)) {
            pictures.push_back(it->path());
        }
    }
    // By name without ".png": the date first, then "-submitted" before a
    // second picture of that second, "-submitted-2".
    std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.stem() < b.stem(); });
    return pictures;
}

// Sums the sizes of matching pictures and of leftovers, then removes pictures oldest first until
// the total is at most limit. Leftovers count but are never removed, and keep is skipped, so the
// loop can end with the total still above limit.
void EvidenceFolder::Trim(std::uint64_t limit, const std::filesystem::path& keep) const {
    std::vector<Picture> pictures;
    std::uint64_t total = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code fault;
        const std::string name = it->path().filename().string();
        // Only the program's own pictures: never a link, a folder or a file
        // of another name the user put here.
        if (it->is_symlink(fault) || !it->is_regular_file(fault)) {
            continue;
        }
        if (IsEvidenceLeftoverName(name)) {
            // Being written, or left by a crash: it takes room until it is
            // renamed or removed, and is never removed here.
            const std::uint64_t size = it->file_size(fault);
            total += fault ? 0 : size;
            continue;
        }
        if (!IsEvidenceFileName(name)) {
            continue;
        }
        const std::uint64_t size = it->file_size(fault);
        const std::filesystem::file_time_type written = it->last_write_time(fault);
        if (!fault) {
            pictures.push_back({it->path(), written, size});
            total += size;
        }
    }
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    for (const Picture& picture : pictures) {
        if (total <= limit) {
            break;
        }
        if (picture.path == keep) {
            continue;
        }
        std::error_code fault;
        // Only a successful removal lowers the total; after a failed one the next oldest picture
        // is tried.
        if (std::filesystem::remove(picture.path, fault)) {
            total -= picture.size;
        }
    }
}

} // namespace vantorel
