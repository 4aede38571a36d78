#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vantorel {

// The worker's result, which the wait dialog passes on as its own.
inline constexpr int kUpdateInstalled = 0;    // the new database is in place
inline constexpr int kUpdateNotRetrieved = 1; // nothing was installed; the old database is untouched

// The user agent every update request carries.
inline constexpr const char* kUpdateUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)";

// Called on the worker's thread whenever more of the document has arrived:
// the bytes received so far and, when the server announced it, the size.
using UpdateProgressCallback = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// What one update needs. The caller keeps everything it points to alive
// until the worker has returned.
struct UpdateParameters {
    std::string updateUrl;              // http or https address of the update document
    std::filesystem::path databasePath; // the database file to replace
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::seconds stallTimeout{30};     // the longest time without a byte received
    UpdateProgressCallback onProgress;         // may be empty
    const std::atomic<bool>* cancel = nullptr; // when it turns true the worker gives up soon, with result 1
    std::string caFile;                        // trusted certificates for https; empty: the system's
};

// The update document address of the program's settings and the database of
// its data folder, with the default time-outs.
UpdateParameters DefaultUpdateParameters();

// Why an update was not installed.
enum class UpdateFailure {
    None,
    InvalidParameters, // no address or no database path
    Cancelled,
    TemporaryFile,        // the temporary file could not be created or written
    Connection,           // no connection, a refused protocol, a broken or cut-off transfer
    TimedOut,             // no connection in time, or the server stopped sending
    HttpStatus,           // an answer other than 2xx
    HtmlPage,             // the answer holds "<HTML>" or "<html>"
    NotDirectoryDatabase, // not well-formed XML with the document element r
    Install,              // the download could not be put in the database's place
};

const char* UpdateFailureName(UpdateFailure failure);

struct UpdateReport {
    int result = kUpdateNotRetrieved;
    UpdateFailure failure = UpdateFailure::None;
    std::string detail; // a technical account of the failure, for tests and debugging
};

// Downloads the update document and installs it over the database file when
// it is a directory database. The answer is streamed: it is looked at,
// written to a temporary file beside the database and parsed in pieces of at
// most 4095 bytes, never held whole. On any failure the database file keeps
// its old content and the temporary file is removed. Shows nothing.
UpdateReport RunUpdate(const UpdateParameters& parameters);

// The worker as the wait dialog runs it on its own thread: RunUpdate's result.
int UpdateThreadProc(const UpdateParameters& parameters);

} // namespace vantorel
