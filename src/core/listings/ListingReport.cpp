/*
 * Turns listing check results into a terminal table, JSON or CSV, an exit status, and one finding
 * per directory. It also works out from the history which directories are due for a check, and
 * records results in the history store. The table and the JSON tally results in a three-slot array
 * indexed by the status's integer value. Its totals read index 0 as live, 1 as not found and 2 as
 * could not check, so ListingStatus must keep that order. ListingSummary is the one human-readable
 * description, shared by the table and the CSV Details column.
 */
#include "listings/ListingCheck.h"
#include "util/ExitStatus.h"
#include "util/TerminalText.h"

#include <algorithm>

#include "automation/JsonString.h"
#include "history/HistoryReport.h"

namespace vantorel {
namespace {

// The order of keys in the JSON counts object; the first entry is written without a leading comma.
constexpr ListingStatus kStatuses[] = {ListingStatus::Live, ListingStatus::NotFound, ListingStatus::Unknown};

// The link addresses for the CSV Links column, joined by single spaces; empty when the page had no
// links.
std::string LinkList(const ListingResult& result) {
    std::string text;
    for (const SiteLink& link : result.links) {
        text += (text.empty() ? "" : " ") + link.address;
    }
    return text;
}

// With both flags set this gives "noindex, nofollow", with only nofollow "nofollow", and with
// neither an empty string.
std::string PageFlags(const ListingResult& result) {
    std::string flags;
    if (result.noindex) {
        flags += "noindex";
    }
    if (result.nofollow) {
        flags += flags.empty() ? "nofollow" : ", nofollow";
    }
    return flags;
}

// Characters of UTF-8 text, for lining up a table in a terminal.
std::size_t Width(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "café", five bytes,
    // is 4 wide.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

// Lists the distinct rel values in the order first seen, with redirect links kept apart by their
// suffix. For example, links with rel follow, follow and nofollow (the last through a redirect)
// give "follow, nofollow (through a redirect)".
std::string ListingRels(const ListingResult& result) {
    std::vector<std::string> rels;
    for (const SiteLink& link : result.links) {
        const std::string rel = link.kind == SiteLinkKind::Redirect ? link.rel + " (through a redirect)" : link.rel;
        if (std::find(rels.begin(), rels.end(), rel) == rels.end()) {
            rels.push_back(rel);
        }
    }
    std::string text;
    for (const std::string& rel : rels) {
        text += (text.empty() ? "" : ", ") + rel;
    }
    return text;
}

std::string ListingSummary(const ListingResult& result) {
    std::vector<std::string> parts;
    // For example, two follow links give "2 links, follow"; a single link gives "1 link, ...".
    if (!result.links.empty()) {
        parts.push_back(std::to_string(result.links.size()) + (result.links.size() == 1 ? " link, " : " links, ") +
                        ListingRels(result));
    }
    if (!PageFlags(result).empty()) {
        parts.push_back("page says " + PageFlags(result));
    }
    // A canonical address is mentioned only when it is set and differs from the listing's own
    // address.
    if (!result.canonical.empty() && result.canonical != result.listingAddress) {
        parts.push_back("canonical " + result.canonical);
    }
    if (!result.detail.empty()) {
        parts.push_back(result.detail);
    }
    // A NotFound result that has its own detail shows only that detail. Without one it shows the
    // page count, e.g. pages 3 gives "no link to the site on 3 pages".
    if (result.status == ListingStatus::NotFound && result.detail.empty()) {
        parts.push_back("no link to the site on " + std::to_string(result.pages) +
                        (result.pages == 1 ? " page" : " pages"));
    }
    for (const std::string& note : result.notes) {
        parts.push_back(note);
    }
    std::string text;
    // The parts are joined with "; ", and an empty result gives an empty summary.
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

std::string FormatListingsTable(const std::vector<ListingResult>& results) {
    // The names, details and addresses come from the database and the pages:
    // each is printed so that it stays on its row and cannot drive the terminal.
    std::vector<std::string> names;
    // The starting widths are the lengths of the headers "STATUS" (6) and "DIRECTORY" (9), so the
    // header lines up even when there are no results.
    std::size_t statusWidth = 6;
    std::size_t nameWidth = 9;
    for (const ListingResult& result : results) {
        statusWidth = std::max(statusWidth, Width(ListingStatusName(result.status)));
        // Each name is cleaned once and measured after cleaning, so the column width matches what
        // is printed.
        names.push_back(TerminalText(result.directory));
        nameWidth = std::max(nameWidth, Width(names.back()));
    }
    auto padded = [](const std::string& text, std::size_t width) {
        const std::size_t used = Width(text);
        // Text already as wide as the column is kept whole, not cut, so an overlong value pushes
        // the rest of its row to the right.
        return used >= width ? text : text + std::string(width - used, ' ');
    };
    std::string out = padded("STATUS", statusWidth) + "  " + padded("DIRECTORY", nameWidth) + "  DETAILS\n";
    std::size_t counts[3] = {};
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ListingResult& result = results[i];
        ++counts[static_cast<int>(result.status)];
        out += padded(ListingStatusName(result.status), statusWidth) + "  " + padded(names[i], nameWidth) + "  " +
               TerminalText(ListingSummary(result)) + "\n";
        if (!result.listingAddress.empty()) {
            // The listing address goes on its own line, starting statusWidth + 4 columns in, two
            // spaces past the start of the DIRECTORY column.
            out += std::string(statusWidth + 2, ' ') + "  " + TerminalText(result.listingAddress) + "\n";
        }
    }
    // For example, one live result gives "1 directory: 1 live, 0 not found, 0 could not check".
    out += std::to_string(results.size()) + (results.size() == 1 ? " directory: " : " directories: ") +
           std::to_string(counts[0]) + " live, " + std::to_string(counts[1]) + " not found, " +
           std::to_string(counts[2]) + " could not check\n";
    return out;
}

std::string FormatListingsJson(const std::vector<ListingResult>& results) {
    std::string out = "{\"directories\": [";
    std::size_t counts[3] = {};
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ListingResult& result = results[i];
        ++counts[static_cast<int>(result.status)];
        // Each result object starts on its own indented line, and every one after the first is
        // preceded by a comma.
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"directory\": " + ToJsonString(result.directory) +
               ", \"status\": " + ToJsonString(ListingStatusName(result.status)) +
               ", \"listingAddress\": " + ToJsonString(result.listingAddress) + ", \"links\": [";
        for (std::size_t j = 0; j < result.links.size(); ++j) {
            const SiteLink& link = result.links[j];
            out += (j == 0 ? "" : ", ") + std::string("{\"address\": ") + ToJsonString(link.address) +
                   ", \"rel\": " + ToJsonString(link.rel) +
                   ", \"redirect\": " + (link.kind == SiteLinkKind::Redirect ? "true" : "false") + "}";
        }
        out += std::string("], \"noindex\": ") + (result.noindex ? "true" : "false") +
               ", \"nofollow\": " + (result.nofollow ? "true" : "false") +
               ", \"canonical\": " + ToJsonString(result.canonical) + ", \"pages\": " + std::to_string(result.pages) +
               ", \"failure\": " + ToJsonString(FetchFailureName(result.failure)) +
               ", \"detail\": " + ToJsonString(result.detail) + ", \"notes\": [";
        for (std::size_t j = 0; j < result.notes.size(); ++j) {
            out += (j == 0 ? "" : ", ") + ToJsonString(result.notes[j]);
        }
        out += "]}";
    }
    // An empty list closes on the same line, giving "[]".
    out += results.empty() ? "]" : "\n]";
    out += ", \"counts\": {";
    // The count keys are the same names ListingStatusName gives the status field, and every status
    // appears even when its count is 0.
    for (ListingStatus status : kStatuses) {
        out += (status == kStatuses[0] ? "" : ", ") + ToJsonString(ListingStatusName(status)) + ": " +
               std::to_string(counts[static_cast<int>(status)]);
    }
    return out + "}}\n";
}

std::string FormatListingsCsv(const std::vector<ListingResult>& results) {
    // Rows end in CRLF, and every field, header excluded, goes through CsvField.
    std::string out = "Status,Directory,Listing address,Links,Rel,Page robots,Canonical,Pages,Details\r\n";
    for (const ListingResult& result : results) {
        const std::string fields[] = {ListingStatusName(result.status),
                                      result.directory,
                                      result.listingAddress,
                                      LinkList(result),
                                      ListingRels(result),
                                      PageFlags(result),
                                      result.canonical,
                                      std::to_string(result.pages),
                                      ListingSummary(result)};
        bool first = true;
        for (const std::string& field : fields) {
            out += (first ? "" : ",") + CsvField(field);
            first = false;
        }
        out += "\r\n";
    }
    return out;
}

// The highest ExitStatusOf value over all results wins; an empty list gives 0.
int ListingsExitStatus(const std::vector<ListingResult>& results) {
    int status = 0;
    for (const ListingResult& result : results) {
        status = std::max(status, ExitStatusOf(result.status == ListingStatus::Live       ? ExitCause::Done
                                               : result.status == ListingStatus::NotFound ? ExitCause::Findings
                                                                                          : ExitCause::NotChecked));
    }
    return status;
}

// The checks run in order: any status other than Live, Unknown included, counts as NotFound, and
// noindex outranks the links. Follow needs some link whose rel is exactly "follow" (a redirect
// link counts too) and a page without nofollow.
ListingFinding ListingFindingOf(const ListingResult& result) {
    if (result.status != ListingStatus::Live) {
        return ListingFinding::NotFound;
    }
    if (result.noindex) {
        return ListingFinding::Noindex;
    }
    const bool followed = std::any_of(result.links.begin(), result.links.end(),
                                      [](const SiteLink& link) { return link.rel == "follow"; });
    return followed && !result.nofollow ? ListingFinding::Follow : ListingFinding::Nofollow;
}

// Keeps, for each directory, the latest time among this profile's Sent and MarkedByHand records;
// directories never sent are absent.
std::map<std::string, std::int64_t> LastSentTimes(const std::vector<AttemptRecord>& records,
                                                  const std::string& profile) {
    std::map<std::string, std::int64_t> times;
    for (const AttemptRecord& record : records) {
        if (record.profile == profile &&
            (record.outcome == AttemptOutcome::Sent || record.outcome == AttemptOutcome::MarkedByHand)) {
            std::int64_t& time = times[record.directory];
            time = std::max(time, record.time);
        }
    }
    return times;
}

std::vector<ListingTarget> DueListingTargets(const std::vector<ListingTarget>& targets,
                                             const std::map<std::string, std::int64_t>& sentTimes,
                                             const std::map<std::string, std::int64_t>& checkedTimes,
                                             std::int64_t now, int days) {
    // The day count is widened to 64 bits before multiplying, and a negative count becomes 0. For
    // example, days 7 gives 604800 seconds.
    const std::int64_t span = static_cast<std::int64_t>(std::max(days, 0)) * 24 * 60 * 60;
    std::vector<ListingTarget> due;
    for (const ListingTarget& target : targets) {
        const auto sent = sentTimes.find(target.directory);
        const auto checked = checkedTimes.find(target.directory);
        // A directory with no entry in a map passes that test, so one that was never sent and
        // never checked is always due. With days 7, one sent 3 days ago is not due.
        const bool sentLongEnough = sent == sentTimes.end() || now - sent->second >= span;
        const bool notCheckedLately = checked == checkedTimes.end() || now - checked->second >= span;
        if (sentLongEnough && notCheckedLately) {
            due.push_back(target);
        }
    }
    return due;
}

bool RecordListingResults(HistoryStore& store, const std::string& profile, const std::vector<ListingResult>& results,
                          std::int64_t now, std::string& error) {
    // One transaction: a directory's checked time is never kept without what
    // was found with it, or it would not be looked at again for days.
    return store.InTransaction(
        [&](std::string& failure) {
            std::vector<AttemptRecord> records;
            if (!store.ReadAll(records, failure, &profile)) {
                return false;
            }
            // A directory is live already when a live record follows its latest sending.
            std::map<std::string, bool> liveSinceSent;
            // The flag follows the records in the order ReadAll returns them: each Sent or
            // MarkedByHand clears it and each Live sets it, so the last of those read decides.
            for (const AttemptRecord& record : records) {
                if (record.outcome == AttemptOutcome::Sent || record.outcome == AttemptOutcome::MarkedByHand) {
                    liveSinceSent[record.directory] = false;
                } else if (record.outcome == AttemptOutcome::Live) {
                    liveSinceSent[record.directory] = true;
                }
            }
            for (const ListingResult& result : results) {
                if (result.status == ListingStatus::Unknown) {
                    continue; // not looked at: it stays due
                }
                // Each result that was looked at gets a checked time and a check record holding
                // the finding derived from it.
                const ListingCheckRecord check{now, profile, result.directory, ListingFindingOf(result),
                                               result.listingAddress};
                // A store failure ends the transaction callback with false and leaves its reason
                // in failure.
                if (!store.SetListingChecked(profile, result.directory, now, failure) ||
                    !store.AddListingCheck(check, failure)) {
                    return false;
                }
                // operator[] gives false for a directory with no history, so its first live result
                // adds a Live record.
                if (result.status == ListingStatus::Live && !liveSinceSent[result.directory]) {
                    const AttemptRecord live{now, profile, result.directory, result.listingAddress,
                                             AttemptOutcome::Live, ""};
                    if (!store.Add(live, failure)) {
                        return false;
                    }
                    // Setting the flag keeps a directory that appears twice in results from
                    // getting a second Live record.
                    liveSinceSent[result.directory] = true;
                }
            }
            return true;
        },
        error);
}

} // namespace vantorel
