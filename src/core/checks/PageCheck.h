#pragma once

#include <filesystem>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation/FillPlan.h"
#include "directorydb/CDirectoryDatabase.h"
#include "platform/MessageCollector.h"
#include "platform/UserMessages.h"
#include "profiles/CProfile.h"

namespace vantorel {

// How a directory's submission page fared, worst last.
enum class PageStatus {
    Ok,            // reachable, a form, every item's element there
    FieldsMissing, // reachable with a form, but the fill would not find some items' elements
    NoForm,        // reachable, but no form on the page
    Dead,          // not reachable, an error status, or a parked or closed domain
};

// "ok", "fields missing", "no form", "dead".
const char* PageStatusName(PageStatus status);

// One directory to check: its page for the profile and the fill's steps.
struct PageCheckTarget {
    std::string directory;
    std::string address;
    FillPlan plan;
    std::vector<std::string> notes; // what the database said while resolving them ("error on variable: %x%")
};

// The directories of the database in list order, each resolved exactly as
// choosing it would: the address with the profile's category and
// subcategory, the items with the fill's rules. Without a profile, pass an
// empty one: each variable then takes its default (a cond without
// conditions). `messages` must be the sink the database shows its messages
// through; what it says about a directory becomes that directory's notes.
std::vector<PageCheckTarget> BuildPageCheckTargets(CDirectoryDatabase& database, const CProfile& profile,
                                                   MessageCollector& messages);
// The same from a database file of its own; nothing when the file cannot be
// loaded, with why (missing, not well formed at a line) in error.
std::optional<std::vector<PageCheckTarget>> LoadPageCheckTargets(const std::string& databasePath,
                                                                 const CProfile& profile, std::string& error);

// Whether the fill would find one item's element on the page.
struct ItemCheck {
    std::string name;
    int32_t index = 0;
    std::size_t candidates = 0; // elements on the page with that name or id
    bool found = false;         // index < candidates
};

// What the fetched page shows.
struct PageAnalysis {
    bool hasForm = false;
    std::string parkedSign; // the sign of a parked or closed domain found, empty when none
    std::vector<ItemCheck> items;
};

// The sign of a parked or closed domain the page shows (a parking service's
// or registrar's text, in lower case), empty when it shows none.
std::string ParkedDomainSign(std::string_view html);

// Parses the page with libxml2's HTML parser (the page is never run) and
// looks for each step's element by the fill's rules: the index-th element of
// the document whose id, or for the elements a name names (input, select,
// textarea, form, ...) whose name, equals the step's name.
PageAnalysis AnalysePage(std::string_view html, const FillPlan& plan);

enum class FetchFailure {
    None,
    Address,    // no address, or not http or https
    Dns,        // the host name does not resolve
    Connection, // refused, unreachable, cut off
    Tls,        // a certificate or handshake failure
    Timeout,    // no connection in time, or the page took too long
    Redirects,  // more redirects than allowed, or a loop
    Http,       // an error status (400 and above)
    OffSite,    // a redirect led off the site the fetch is bounded to (FetchBounds)
    Private,    // an address on this machine or a private network, which the fetch may not reach
    Cancelled,
};

const char* FetchFailureName(FetchFailure failure); // "dns", "tls", ...

struct PageCheckResult {
    std::string directory;
    std::string address;
    PageStatus status = PageStatus::Dead;
    FetchFailure failure = FetchFailure::None;
    std::string detail;     // what went wrong, in words, when it did
    long httpStatus = 0;    // the final answer's status, 0 without one
    std::string finalUrl;   // where redirects ended
    long redirects = 0;
    std::size_t bytes = 0;  // bytes of the page read
    bool truncated = false; // the page was larger than the cap; the start was checked
    PageAnalysis page;
    std::vector<std::string> notes;

    // The items whose elements the fill would not find.
    std::vector<std::string> MissingItems() const;
};

// Called on the worker's thread after each directory: how many are done.
using PageCheckProgress = std::function<void(std::size_t done, std::size_t total)>;

struct PageCheckOptions {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds transferTimeout{30000}; // the whole transfer, redirects included
    std::size_t maxBytes = 2 * 1024 * 1024;            // read from each page at most
    long maxRedirects = 5;
    long maxTransfers = 8; // at once
    long maxPerHost = 2;   // at once to one host (name and port)
    std::string caFile;    // trusted certificates for https; empty: the system's
    // For tests that stand a server on this machine for a site on the
    // internet: names resolved to the addresses given ("HOST:PORT:ADDRESS", as
    // libcurl's CURLOPT_RESOLVE), and the hosts whose addresses a bounded fetch
    // takes as public ones. Empty in the program.
    std::vector<std::string> resolve;
    std::vector<std::string> publicHosts;
    const std::atomic<bool>* cancel = nullptr;
    PageCheckProgress onProgress;
};

// Fetches every target's page, at most maxTransfers at once on this thread
// through libcurl's multi interface, and judges each. Results come in the
// targets' order. Proxies come from the usual environment variables
// (http_proxy, https_proxy, no_proxy), as libcurl reads them. A host under
// .invalid is refused before any lookup. When cancel turns true, the
// transfers are dropped within one poll (100 ms) and the directories not
// done are left with FetchFailure::Cancelled.
std::vector<PageCheckResult> RunPageChecks(const std::vector<PageCheckTarget>& targets,
                                           const PageCheckOptions& options);

// The result as a plain table for a terminal, one directory a line.
std::string FormatPageChecksTable(const std::vector<PageCheckResult>& results);
// One JSON object: {"directories": [{...}], "counts": {...}}.
std::string FormatPageChecksJson(const std::vector<PageCheckResult>& results);
// Comma-separated values with a header line, each field written as the
// history export writes it (CsvField: valid UTF-8, formula-safe, quoted as
// RFC 4180 says).
std::string FormatPageChecksCsv(const std::vector<PageCheckResult>& results);
// Writes the CSV to a file as every export is written (WriteExportFile):
// through a temporary file beside it and a rename, so a failed export leaves
// no half-written file, and never over the data folder's own files; false
// with error on failure.
bool WritePageChecksCsv(const std::string& path, const std::vector<PageCheckResult>& results,
                        const std::filesystem::path& dataFolder, std::string& error);
// A one-line account of each result's findings, for tables and the window.
std::string PageCheckSummary(const PageCheckResult& result);
// 0 when every directory is ok, 1 otherwise.
int PageChecksExitStatus(const std::vector<PageCheckResult>& results);

} // namespace vantorel
