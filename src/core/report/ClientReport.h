#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "history/HistoryWeeks.h"
#include "report/DirectoryStatus.h"

namespace vantorel {

// What a report is made from.
struct ClientReportInput {
    std::string profile;
    std::string site;                      // the profile's site address, as the profile holds it
    std::int64_t now = 0;                  // the report's date; the ages are measured to it
    std::vector<DirectoryStatus> statuses; // every directory, in the table's order
    std::vector<AttemptRecord> records;    // the profile's history, for the weekly chart
    // The evidence pictures to show as thumbnails, in this order; none: the
    // report has no evidence section.
    struct Picture {
        std::string directory;
        std::string name; // the picture's file name, as its caption
        std::string png;  // the thumbnail's PNG bytes, inlined as a data: address
    };
    std::vector<Picture> evidence;
};

// A report a client can read: one HTML document that stands alone. Its style
// is inline, it holds no script, and nothing in it is loaded from anywhere
// (a Content-Security-Policy says so to the browser too): the only addresses
// in it are the listing pages, as links the reader may follow. It gives the
// site and the date, the counts (sent; live, by follow, nofollow and noindex;
// pending; lost; likely rejected), an SVG chart of the sendings and the new
// live listings of each week, and a table of every directory with its status,
// the date sent, the date found live and the listing page. Every text from a
// database, a profile or a page is escaped and made valid UTF-8, so it is
// shown as text. The bytes depend on the input alone. With evidence, a last
// section shows each picture inline (data: addresses, which the policy then
// allows for pictures alone).
std::string FormatClientReport(const ClientReportInput& input);

// Text with &, <, >, " and ' escaped, its bytes made valid UTF-8.
std::string EscapeHtml(const std::string& text);

// The weeks from the first sending or live finding to the report's week (at
// most kReportWeeks, the latest), in order: the sendings ("sent" and "marked
// by hand" records) and the directories first found live in each (CountWeeks).
std::vector<ReportWeek> ReportWeeks(const ClientReportInput& input);

// Gathers a profile's report from the data folder's files: the state file for
// the profile and its marks, the history, and the directory databases for the
// directories' names and order (a database that cannot be read leaves its
// directories out, with a word in warnings; the history's directories are
// there all the same). False with a message for the user in error when the
// state file or the history cannot be read, or neither knows the profile.
bool MakeClientReport(const std::filesystem::path& historyFile, const std::filesystem::path& stateFile,
                      const std::vector<std::filesystem::path>& databases, const std::string& profile, std::int64_t now,
                      ClientReportInput& input, std::vector<std::string>& warnings, std::string& error);

// Writes the report through a replacement file. A new file gets the mode the
// process's umask allows (0666 less the umask), as any file a program makes;
// an existing one keeps its own. Refused over one of dataFolder's own files.
// False with a message for the user in error.
bool WriteClientReportFile(const std::filesystem::path& file, const std::string& html,
                           const std::filesystem::path& dataFolder, std::string& error);

} // namespace vantorel
