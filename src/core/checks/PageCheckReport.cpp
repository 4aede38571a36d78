/*
 * Turns page check results into text for people and scripts: a padded terminal table, a JSON
 * object, CSV rows, a one-line summary per directory and an exit status. The table and the CSV
 * both print PageCheckSummary, which lists missing items through PageCheckResult::MissingItems.
 * The texts of PageStatusName and FetchFailureName are printed as they are, and they also key the
 * JSON counts.
 */
#include "checks/PageCheck.h"
#include "util/ExitStatus.h"
#include "util/TerminalText.h"

#include <algorithm>

#include "automation/JsonString.h"
#include "history/HistoryReport.h"
#include "platform/ReplacementFile.h"

namespace vantorel {
namespace {

std::string Json(std::string_view text) {
    return ToJsonString(text);
}

// While the text is still empty no separator is added, so leading empty parts vanish without one;
// Join({"a","b"}, ", ") gives "a, b".
std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

std::string ItemLabel(const ItemCheck& item) {
    // Index 0, the first element with that name, prints bare; any other index gets a subscript, as
    // in "email[1]".
    return item.index == 0 ? item.name : item.name + "[" + std::to_string(item.index) + "]";
}

// Characters of UTF-8 text, for lining up a table in a terminal.
std::size_t Width(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per code
    // point: "café" is 5 bytes but has a width of 4. A character shown two cells wide still counts
    // as one.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, std::size_t width) {
    const std::size_t used = Width(text);
    // Text as wide as the column or wider is kept whole, not cut, so the later columns of that row
    // shift right.
    return used >= width ? text : text + std::string(width - used, ' ');
}

} // namespace

const char* PageStatusName(PageStatus status) {
    switch (status) {
    case PageStatus::Ok:
        return "ok";
    case PageStatus::FieldsMissing:
        return "fields missing";
    case PageStatus::NoForm:
        return "no form";
    case PageStatus::Dead:
        // Dead breaks out to the return after the switch, so any value outside the enum also
        // prints "dead".
        break;
    }
    return "dead";
}

const char* FetchFailureName(FetchFailure failure) {
    switch (failure) {
    case FetchFailure::None:
        // No failure prints as empty, which the JSON carries as "failure":"" for a page that was
        // fetched.
        return "";
    case FetchFailure::Address:
        return "address";
    case FetchFailure::Dns:
        return "dns";
    case FetchFailure::Connection:
        return "connection";
    case FetchFailure::Tls:
        return "tls";
    case FetchFailure::Timeout:
        return "timeout";
    case FetchFailure::Redirects:
        return "redirects";
    case FetchFailure::Http:
        return "http";
    case FetchFailure::OffSite:
        return "off site";
    case FetchFailure::Private:
        return "private network";
    case FetchFailure::Cancelled:
        break;
    }
    return "cancelled";
}

std::vector<std::string> PageCheckResult::MissingItems() const {
    std::vector<std::string> missing;
    for (const ItemCheck& item : page.items) {
        if (!item.found) {
            // An item whose name is on the page, but too few times, shows how many there are:
            // index 2 with 2 candidates gives "email[2] (only 2)".
            missing.push_back(item.candidates > 0 ? ItemLabel(item) + " (only " + std::to_string(item.candidates) + ")"
                                                  : ItemLabel(item));
        }
    }
    return missing;
}

std::string PageCheckSummary(const PageCheckResult& result) {
    std::vector<std::string> parts;
    // A failed fetch reports only its failure and detail, such as "dns: ...". The HTTP status and
    // the missing items are added only when a page came back.
    if (result.failure != FetchFailure::None) {
        parts.push_back(std::string(FetchFailureName(result.failure)) + ": " + result.detail);
    } else {
        parts.push_back("HTTP " + std::to_string(result.httpStatus));
        if (!result.detail.empty()) {
            parts.push_back(result.detail);
        }
        if (result.status == PageStatus::FieldsMissing) {
            parts.push_back("missing: " + Join(result.MissingItems(), ", "));
        }
    }
    if (result.redirects > 0) {
        parts.push_back("redirected to " + result.finalUrl);
    }
    if (result.truncated) {
        parts.push_back("only the first " + std::to_string(result.bytes) + " bytes read");
    }
    for (const std::string& note : result.notes) {
        parts.push_back(note);
    }
    return Join(parts, "; ");
}

std::string FormatPageChecksTable(const std::vector<PageCheckResult>& results) {
    // The names and details come from the database and the pages: each is
    // printed so that it stays on its row and cannot drive the terminal.
    std::vector<std::string> names;
    // The column is at least as wide as the "DIRECTORY" heading (9). Widths are measured on the
    // cleaned names, so the columns line up as they are printed.
    std::size_t nameWidth = 9;
    for (const PageCheckResult& result : results) {
        names.push_back(TerminalText(result.directory));
        nameWidth = std::max(nameWidth, Width(names.back()));
    }
    // The status column of 16 fits the longest status name, "fields missing" (14), plus two
    // spaces.
    std::string table = Padded("STATUS", 16) + Padded("DIRECTORY", nameWidth + 2) + "DETAILS\n";
    std::size_t ok = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const PageCheckResult& result = results[i];
        ok += result.status == PageStatus::Ok ? 1 : 0;
        table += Padded(PageStatusName(result.status), 16) + Padded(names[i], nameWidth + 2) +
                 TerminalText(PageCheckSummary(result)) + "\n";
    }
    table += std::to_string(ok) + " of " + std::to_string(results.size()) + " directories ok\n";
    return table;
}

std::string FormatPageChecksJson(const std::vector<PageCheckResult>& results) {
    std::size_t counts[4] = {};
    std::string json = "{\"directories\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const PageCheckResult& r = results[i];
        // counts is indexed by the enum's value, so its slots follow the declaration order Ok,
        // FieldsMissing, NoForm, Dead. The keys written at the end must keep that order.
        ++counts[static_cast<int>(r.status)];
        json += i == 0 ? "{" : ",{";
        json += "\"name\":" + Json(r.directory) + ",\"address\":" + Json(r.address) +
                ",\"status\":" + Json(PageStatusName(r.status)) + ",\"failure\":" + Json(FetchFailureName(r.failure)) +
                ",\"detail\":" + Json(r.detail) + ",\"httpStatus\":" + std::to_string(r.httpStatus) +
                ",\"finalUrl\":" + Json(r.finalUrl) + ",\"redirects\":" + std::to_string(r.redirects) +
                ",\"bytes\":" + std::to_string(r.bytes) + ",\"truncated\":" + (r.truncated ? "true" : "false") +
                ",\"form\":" + (r.page.hasForm ? "true" : "false") + ",\"parked\":" + Json(r.page.parkedSign) +
                ",\"items\":[";
        for (std::size_t j = 0; j < r.page.items.size(); ++j) {
            const ItemCheck& item = r.page.items[j];
            json += (j == 0 ? "{\"name\":" : ",{\"name\":") + Json(item.name) +
                    ",\"index\":" + std::to_string(item.index) + ",\"candidates\":" + std::to_string(item.candidates) +
                    ",\"found\":" + (item.found ? "true" : "false") + "}";
        }
        json += "],\"notes\":[";
        for (std::size_t j = 0; j < r.notes.size(); ++j) {
            json += (j == 0 ? "" : ",") + Json(r.notes[j]);
        }
        json += "]}";
    }
    json += "],\"counts\":{\"ok\":" + std::to_string(counts[0]) + ",\"fields missing\":" + std::to_string(counts[1]) +
            ",\"no form\":" + std::to_string(counts[2]) + ",\"dead\":" + std::to_string(counts[3]) + "}}\n";
    return json;
}

std::string FormatPageChecksCsv(const std::vector<PageCheckResult>& results) {
    // Rows end in CRLF, as RFC 4180 asks. The HTTP status is written bare because it is only
    // digits.
    std::string csv = "Directory,Status,Address,Final address,HTTP status,Details\r\n";
    for (const PageCheckResult& r : results) {
        csv += CsvField(r.directory) + "," + CsvField(PageStatusName(r.status)) + "," + CsvField(r.address) + "," +
               CsvField(r.finalUrl) + "," + std::to_string(r.httpStatus) + "," + CsvField(PageCheckSummary(r)) +
               "\r\n";
    }
    return csv;
}

bool WritePageChecksCsv(const std::string& path, const std::vector<PageCheckResult>& results,
                        const std::filesystem::path& dataFolder, std::string& error) {
    return WriteExportFile(path, FormatPageChecksCsv(results), dataFolder, error);
}

int PageChecksExitStatus(const std::vector<PageCheckResult>& results) {
    // An empty list counts as all ok, so checking no directories exits as done.
    const bool allOk = std::all_of(results.begin(), results.end(),
                                   [](const PageCheckResult& result) { return result.status == PageStatus::Ok; });
    return ExitStatusOf(allOk ? ExitCause::Done : ExitCause::Findings);
}

} // namespace vantorel
