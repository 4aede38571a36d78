#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/DataPaths.h"
#include "update/UpdateOutcome.h"

namespace vantorel {

// Called on the worker's thread whenever more of the document has arrived:
// the bytes received so far and, when the server announced it, the size.
using UpdateProgressCallback = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// What one update needs. The caller keeps everything it points to alive
// until the worker has returned.
struct UpdateParameters {
    std::string updateUrl;              // http or https address of the update document
    std::filesystem::path databasePath; // the database file to replace
    // The installed database's signed timestamp and hash (InstalledStamp),
    // read before and written with each update.
    std::filesystem::path timestampPath;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::seconds stallTimeout{30};     // the longest time without a byte received
    UpdateProgressCallback onProgress;         // may be empty
    const std::atomic<bool>* cancel = nullptr; // when it turns true the worker gives up soon: NotRetrieved
    std::string caFile;                        // trusted certificates for https; empty: the system's
    // The base64 line of the minisign public key whose signature, fetched
    // from updateUrl + ".minisig", the document must carry. Empty: every
    // update is refused.
    std::string publicKey;
    std::uint64_t sizeLimit = 256u << 20; // the largest document accepted, in bytes
    std::chrono::seconds timeLimit{600};  // the longest the signature and the document may take together
};

// The update document address, key and limits of the program's settings for
// the data folder's database, with the default time-outs.
UpdateParameters DefaultUpdateParameters(const DataPaths& paths);

// Downloads the update document and installs it over the database file when
// it is a directory database signed with the update key. The signature is
// fetched and checked against the key first (its key id and its trusted
// comment), so a document that cannot be trusted is not downloaded at all.
// The trusted comment must give the time of signing and the file's name
// (ParseTrustedComment): an update of another file than the address names,
// or signed before the installed database, is refused before its download;
// one signed at the same time as the installed database must be that
// database byte for byte. The installed database's timestamp and hash are
// written to timestampPath just before the database is put in place (a
// database installed before updates kept them has none: any date goes).
// The answer is streamed: it is looked at, hashed, written to a temporary
// file beside the database and parsed in pieces of at most 4095 bytes, never
// held whole (a signature in minisign's legacy format, which signs the
// document itself, keeps it in memory until it is checked). A document larger
// than the size limit, or a download past the time limit, is stopped. On any
// failure the database file keeps its old content and the temporary file is
// removed. Shows nothing. The result is Installed or NotRetrieved, with the
// failure and its detail; a refused signature's detail is a sentence for the
// user.
UpdateOutcome RunUpdate(const UpdateParameters& parameters);

} // namespace vantorel
