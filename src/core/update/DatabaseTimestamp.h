#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// What the trusted comment of a database's signature says, as `minisign -S`
// writes it: "timestamp:<seconds since 1970>" and "file:<the file's name>",
// separated by tabs (other fields, such as "hashed", are ignored). Being
// signed, it tells when the maintainer signed the database and which file
// it is, so that an older database, or another file, signed with the same
// key cannot be served in place of the newest.
struct SignedStamp {
    std::uint64_t timestamp = 0;
    std::string file;
};

// Reads a trusted comment. None, with the reason in error (a sentence for
// the user), when it lacks the timestamp or the file name.
std::optional<SignedStamp> ParseTrustedComment(std::string_view comment, std::string& error);

// The file name a signature of the document at an update address must name:
// the address's last path segment ("dirdata.xml"), without query or
// fragment. Empty when the address has no path.
std::string UpdateFileName(const std::string& url);

// The record of the installed database, kept beside it in the data folder
// (dirdata.timestamp, private to its owner): its signed timestamp and the
// BLAKE2b-256 hash of its bytes, in hexadecimal.
struct InstalledStamp {
    std::uint64_t timestamp = 0;
    std::string hash;
};

// Reads the record. None with error empty when there is none (a database
// installed before updates kept one); none with the reason when it cannot be
// read or is damaged.
std::optional<InstalledStamp> ReadInstalledStamp(const std::filesystem::path& file, std::string& error);

// Writes the record whole (written aside, renamed), mode 0600. False with the
// reason in error.
bool WriteInstalledStamp(const std::filesystem::path& file, const InstalledStamp& stamp, std::string& error);

// Why an update signed with this stamp may not replace the installed
// database, known before its download: another file name than the update
// address's, or a timestamp older than the installed one's. Empty when it
// may go on (always when nothing is installed with a record).
std::string RefuseStampBeforeDownload(const SignedStamp& update, const std::string& expectedFile,
                                      const std::optional<InstalledStamp>& installed);

// After the download: an update with the installed timestamp must be the
// installed database itself, byte for byte. Empty when it is, or when the
// timestamps differ; otherwise the reason.
std::string RefuseStampAfterDownload(const SignedStamp& update, const std::string& hash,
                                     const std::optional<InstalledStamp>& installed);

// The BLAKE2b-256 hash of bytes given in pieces, in hexadecimal.
class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void Feed(const char* data, std::size_t size);
    std::string Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vantorel
