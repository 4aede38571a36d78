#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/PageCheck.h"
#include "directorydb/CDirectoryDatabase.h"
#include "history/HistoryStore.h"
#include "platform/MessageCollector.h"
#include "profiles/CProfile.h"

namespace vantorel {

// Where a site's listing is looked for and how links to it are recognised.
//
// A directory's listing page is its `listingurl` (the directory's variables,
// and #url#, #domain#, #cat# and #subcat#, each value put in percent-encoded,
// as it goes into an address; no other placeholder of the profile, so that
// no contact data is sent to a host without the user's action). Without one, the root of the submission
// page's site is searched with the pages of the chosen category it links to,
// one page deep, at most kMaxListingPages pages in all.
inline constexpr std::size_t kMaxListingPages = 20;

// The host of the site's address in lower case, without a leading "www."
// and a trailing dot: "Www.Example.com." gives "example.com". An address
// without a scheme is read as http. Empty when there is no host.
std::string SiteDomain(const std::string& siteUrl);

// A link or address resolved against a base address as a browser would
// ("../a", "//host/x", "?q" ...); empty when it cannot be resolved or is not
// http or https.
std::string ResolveAddress(const std::string& base, const std::string& link);

// How an address leads to the site.
enum class SiteLinkKind {
    None,
    Direct,   // an address on the site's host or its www. twin
    Redirect, // the directory's own address with the site's address (or host) in its query
};

// Whether the absolute address leads to the site whose domain is siteDomain
// (see SiteDomain). directoryHost is the host of the page the link is on: a
// link to it that carries the site's address in a query value (percent-
// decoded, with or without a scheme) goes through the directory's redirect
// script. Hosts compare without case and port.
SiteLinkKind MatchSiteLink(const std::string& address, const std::string& siteDomain,
                           const std::string& directoryHost);

// A link to the site found on a page.
struct SiteLink {
    std::string address; // resolved
    SiteLinkKind kind = SiteLinkKind::Direct;
    std::string rel; // "follow", or the page's nofollow, ugc and sponsored in that order, space-separated
};

// What one page says about the site.
struct ListingPageFindings {
    std::vector<SiteLink> links;
    bool noindex = false;  // the page's robots meta says noindex (or none)
    bool nofollow = false; // the page's robots meta says nofollow (or none)
    std::string canonical; // the page's canonical address, resolved; empty without one
    // The page's links to its own host (or its www. twin), resolved, in order,
    // without fragments and repeats, each with its text: where to look next.
    std::vector<std::pair<std::string, std::string>> ownLinks;
};

// Parses the page with libxml2's HTML parser (nothing on it runs) and finds
// its links (a and area elements) to the site, resolving them against the
// page's base element or, without one, pageUrl.
ListingPageFindings AnalyseListingPage(std::string_view html, const std::string& pageUrl,
                                       const std::string& siteDomain);

// Whether a link, by its address or its text, belongs to the category or the
// subcategory: letters and digits compared without case, everything else
// left out ("Arts & Crafts" matches "/arts-crafts/"). Without a category
// every link belongs.
bool IsCategoryLink(const std::string& address, const std::string& text, const std::string& category,
                    const std::string& subcategory);

// One sent directory to check.
struct ListingTarget {
    std::string directory;
    std::string listingAddress; // resolved; empty: search the submission page's site
    std::string submitAddress;  // resolved
    std::string category;
    std::string subcategory;
    std::vector<std::string> notes; // what the database said while resolving them
};

// The profile's sent directories that the database lists, in the database's
// order, then those it no longer lists (with a note and no addresses).
std::vector<ListingTarget> BuildListingTargets(CDirectoryDatabase& database, const CProfile& profile,
                                               MessageCollector& messages);
// The listing address with the directory's variables already put in, and the
// kListingAddressPlaceholders put in now, percent-encoded; every other
// placeholder stays as it is written.
std::string ResolveListingAddress(const std::string& address, const CProfile& profile);

enum class ListingStatus {
    Live,     // a link to the site was found
    NotFound, // the pages were read and hold no link to the site, or the listing page is gone (404, 410)
    Unknown,  // the pages could not be read (the network, the server, the address); try again later
};

// "live", "not found", "could not check".
const char* ListingStatusName(ListingStatus status);

struct ListingResult {
    std::string directory;
    ListingStatus status = ListingStatus::Unknown;
    std::string listingAddress; // the page holding the links; else the page looked at
    std::vector<SiteLink> links;
    bool noindex = false;
    bool nofollow = false;
    std::string canonical;
    std::size_t pages = 0; // pages fetched for this directory
    FetchFailure failure = FetchFailure::None;
    std::string detail; // what went wrong, in words, when it did
    std::vector<std::string> notes;
};

// Fetches every target's listing page (or searches its site) with the page
// check's fetcher and limits, and finds the links to the profile's site.
// Results come in the targets' order; progress counts directories. When the
// options' cancel flag turns true, the directories not done are Unknown with
// FetchFailure::Cancelled.
std::vector<ListingResult> RunListingChecks(const std::vector<ListingTarget>& targets, const std::string& siteUrl,
                                            const PageCheckOptions& options);

// The rels of a result's links, without repeats: "follow", "nofollow ugc"...
std::string ListingRels(const ListingResult& result);
// A one-line account of a result, for tables and the window.
std::string ListingSummary(const ListingResult& result);
std::string FormatListingsTable(const std::vector<ListingResult>& results);
// {"directories": [...], "counts": {"live": n, "not found": n, "could not check": n}}
std::string FormatListingsJson(const std::vector<ListingResult>& results);
// CSV (RFC 4180, formula-safe like the history's export).
std::string FormatListingsCsv(const std::vector<ListingResult>& results);
// 0 when every directory is live, 1 when some is not, 2 when some could not be checked.
int ListingsExitStatus(const std::vector<ListingResult>& results);

// What a result is kept as: not found, or live with the strongest kind of its
// links (noindex when the page says so, else follow when any link is followed
// and the page allows it, else nofollow). A result that could not be checked
// gives NotFound, and is never kept.
ListingFinding ListingFindingOf(const ListingResult& result);

// When each directory of the profile was last sent, from the history (the
// latest "sent" or "marked by hand" record).
std::map<std::string, std::int64_t> LastSentTimes(const std::vector<AttemptRecord>& records,
                                                  const std::string& profile);

// The targets due for a check: sent at least `days` days before now (a sent
// mark the history holds no date for counts as old enough) and not checked
// in the last `days` days.
std::vector<ListingTarget> DueListingTargets(const std::vector<ListingTarget>& targets,
                                             const std::map<std::string, std::int64_t>& sentTimes,
                                             const std::map<std::string, std::int64_t>& checkedTimes,
                                             std::int64_t now, int days);

// Keeps what a check found in the history: the time of every directory that
// was checked (live or not found), what it found (a ListingCheckRecord), and
// a "live" record (its date and listing address) for each live directory
// whose latest sending has no live record yet. False with a message for the
// user in error when the history could not be written; nothing of the run is
// kept then (one transaction).
bool RecordListingResults(HistoryStore& store, const std::string& profile, const std::vector<ListingResult>& results,
                          std::int64_t now, std::string& error);

// The same from files: the targets of a database file (nothing when it
// cannot be loaded, with why in error), and the history file's times for the schedule.
std::optional<std::vector<ListingTarget>> LoadListingTargets(const std::string& databasePath, const CProfile& profile,
                                                             std::string& error);
// Opens (or creates) the history file and reads when each of the profile's
// directories was last sent and last checked. False with a message for the
// user in error. A damaged history is renamed aside and a new one started
// (HistoryStore::Open); movedAside, when given, then names the old file, and
// is empty otherwise, so that the caller can tell the user (DamagedHistoryNotice).
bool ReadListingSchedule(const std::filesystem::path& historyFile, const std::string& profile,
                         std::map<std::string, std::int64_t>& sentTimes,
                         std::map<std::string, std::int64_t>& checkedTimes, std::string& error,
                         std::filesystem::path* movedAside = nullptr);
// Opens (or creates) the history file and records the results (see
// RecordListingResults); movedAside as for ReadListingSchedule.
bool RecordListingResultsInFile(const std::filesystem::path& historyFile, const std::string& profile,
                                const std::vector<ListingResult>& results, std::int64_t now, std::string& error,
                                std::filesystem::path* movedAside = nullptr);


} // namespace vantorel
