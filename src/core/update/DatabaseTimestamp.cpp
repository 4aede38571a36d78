/*
 * Checks that a database update is genuine and newer. It reads a signature's trusted comment into
 * a timestamp and the name of the signed file, and it reads and writes the installed stamp file,
 * which holds a timestamp and a BLAKE2b-256 hex hash. Two checks decide refusal. Before the
 * download, a wrong file name or an older timestamp is refused. After it, an equal timestamp with
 * a different hash is refused. ContentHash builds that hex hash incrementally with libsodium's
 * generichash, keeping its state behind a pointer.
 */
#include "update/DatabaseTimestamp.h"

#include "net/CurlUrl.h"
#include "platform/ReplacementFile.h"
#include "util/LeadingInteger.h"
#include "util/UtcTime.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>

namespace vantorel {

namespace {

constexpr std::size_t kHashBytes = 32;
// The longest record read: two short lines.
constexpr std::size_t kLongestRecord = 256;

// Accepts exactly 64 lower-case hex digits, the form sodium_bin2hex produces. Upper-case digits
// are refused.
bool IsHash(std::string_view text) {
    if (text.size() != 2 * kHashBytes) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Fields are separated by tabs, and the first timestamp: and the first file: win. Later duplicates
// and unknown fields are ignored, so "timestamp:12\tx:y\tfile:a.xml" gives 12 and "a.xml".
std::optional<SignedStamp> ParseTrustedComment(std::string_view comment, std::string& error) {
    std::optional<std::uint64_t> timestamp;
    std::optional<std::string> file;
    while (!comment.empty()) {
        const std::size_t tab = comment.find('\t');
        const std::string_view field = comment.substr(0, tab);
        comment = tab == std::string_view::npos ? std::string_view() : comment.substr(tab + 1);
        if (field.rfind("timestamp:", 0) == 0 && !timestamp) {
            // 10 is the length of "timestamp:". A value that does not parse fails the whole
            // comment rather than waiting for a later timestamp field.
            timestamp = ParseDecimalDigits(field.substr(10));
            if (!timestamp) {
                error = "The signature's trusted comment holds no valid timestamp (\"" + std::string(field) + "\").";
                return std::nullopt;
            }
        } else if (field.rfind("file:", 0) == 0 && !file) {
            file = std::string(field.substr(5));
        }
    }
    // An empty file: value counts as missing.
    if (!timestamp || !file || file->empty()) {
        error = std::string("The signature's trusted comment does not say ") +
                (!timestamp ? "when the database was signed (timestamp:)" : "which file it signs (file:)") +
                ", so it cannot show that the database is not an older one; sign it with minisign's own "
                "trusted comment (minisign -Sm dirdata.xml).";
        return std::nullopt;
    }
    return SignedStamp{*timestamp, *file};
}

// Gives the last segment of the address's path, so "host/data/dirdata.xml" gives "dirdata.xml". A
// trailing slash, a missing path or an unparsable address gives an empty name.
std::string UpdateFileName(const std::string& url) {
    CurlUrl parsed;
    std::string path;
    // As libcurl fetches it: an address without a scheme is an http one.
    if (parsed && parsed.Set(url, CURLU_GUESS_SCHEME)) {
        path = parsed.Get(CURLUPART_PATH).value_or("");
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing file gives nullopt with an empty error, meaning no installed stamp. An unreadable or
// damaged file gives nullopt with the reason in error.
std::optional<InstalledStamp> ReadInstalledStamp(const std::filesystem::path& file, std::string& error) {
    error.clear();
    std::string bytes;
    int fault = 0;
    if (!ReadFileBytes(file, bytes, fault)) {
        if (fault != ENOENT) {
            error = file.string() + " cannot be read: " + std::strerror(fault) + ".";
        }
        return std::nullopt;
    }
    // "timestamp:<seconds>\nblake2b-256:<hex>\n"
    const std::size_t end = bytes.find('\n');
    InstalledStamp stamp;
    std::optional<std::uint64_t> timestamp;
    if (bytes.size() <= kLongestRecord && end != std::string::npos && bytes.rfind("timestamp:", 0) == 0) {
        // The prefix check above guarantees that end is at least 10, so the length here cannot
        // wrap.
        timestamp = ParseDecimalDigits(std::string_view(bytes).substr(10, end - 10));
        const std::string rest = bytes.substr(end + 1);
        const std::string prefix = "blake2b-256:";
        // The second line must be exactly the 12-byte prefix, 64 hex digits and a newline, 77
        // bytes with nothing after. Otherwise hash stays empty and IsHash rejects it below.
        if (rest.rfind(prefix, 0) == 0 && rest.size() == prefix.size() + 2 * kHashBytes + 1 && rest.back() == '\n') {
            stamp.hash = rest.substr(prefix.size(), 2 * kHashBytes);
        }
    }
    if (!timestamp || !IsHash(stamp.hash)) {
        error = file.string() + " is damaged: it does not hold the installed database's timestamp and hash. "
                                "Remove it to accept the next update whatever its date.";
        return std::nullopt;
    }
    stamp.timestamp = *timestamp;
    return stamp;
}

bool WriteInstalledStamp(const std::filesystem::path& file, const InstalledStamp& stamp, std::string& error) {
    return WriteFileReplacing(file,
                              "timestamp:" + std::to_string(stamp.timestamp) + "\nblake2b-256:" + stamp.hash + "\n",
                              kDataFileMode, error);
}

std::string RefuseStampBeforeDownload(const SignedStamp& update, const std::string& expectedFile,
                                      const std::optional<InstalledStamp>& installed) {
    if (update.file != expectedFile) {
        return "The signature is of the file \"" + update.file + "\", not of \"" + expectedFile +
               "\", the update address's: it belongs to another file.";
    }
    // Equal timestamps pass here. Whether they are acceptable can only be decided once the content
    // hash is known.
    if (installed && update.timestamp < installed->timestamp) {
        return "The update was signed at " + UtcTimeText(update.timestamp) + ", before the installed database (" +
               UtcTimeText(installed->timestamp) + "): an older database does not replace a newer one.";
    }
    return {};
}

std::string RefuseStampAfterDownload(const SignedStamp& update, const std::string& hash,
                                     const std::optional<InstalledStamp>& installed) {
    // A re-download of the installed database, with the same timestamp and hash, is accepted, and
    // so is any newer timestamp whatever its hash. An empty string means accepted.
    if (installed && update.timestamp == installed->timestamp && hash != installed->hash) {
        return "The update carries the installed database's timestamp (" + UtcTimeText(update.timestamp) +
               ") but other content: a database is signed anew whenever it changes.";
    }
    return {};
}

struct ContentHash::State {
    crypto_generichash_state state;
};

ContentHash::ContentHash() : m_state(std::make_unique<State>()) {
    // No key, with a 32-byte digest, so the hash depends only on the bytes fed.
    crypto_generichash_init(&m_state->state, nullptr, 0, kHashBytes);
}

ContentHash::~ContentHash() = default;

void ContentHash::Feed(const char* data, std::size_t size) {
    crypto_generichash_update(&m_state->state, reinterpret_cast<const unsigned char*>(data), size);
}

std::string ContentHash::Finish() {
    unsigned char hash[kHashBytes];
    crypto_generichash_final(&m_state->state, hash, sizeof hash);
    // 64 hex digits plus the terminating NUL that sodium_bin2hex writes.
    char hex[2 * kHashBytes + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

} // namespace vantorel
