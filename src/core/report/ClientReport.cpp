/*
 * Builds one profile's directory report as a single HTML page and saves it. MakeClientReport reads
 * the history and state files, gathers directory names from every database that can be read, and
 * fills a ClientReportInput with statuses and records. FormatClientReport turns that input into
 * the page: headline figures, a weekly SVG chart, a table of every directory and, when given,
 * inline PNG evidence. WriteClientReportFile saves the page through the history export's file
 * writer. Texts taken from the input are escaped with EscapeHtml, and a Content-Security-Policy
 * meta tag lets nothing load from elsewhere, allowing data: pictures only when there is evidence.
 */
#include "report/ClientReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <sodium.h>

#include "directorydb/CDirectoryDatabase.h"
#include "history/HistoryExport.h"
#include "history/HistoryReport.h"
#include "platform/MessageCollector.h"
#include "platform/ReplacementFile.h"

namespace vantorel {

// The text is passed through ValidUtf8 first, then five characters are escaped, so the result fits
// both element text and attribute values in double or single quotes. The reserve allows an eighth
// more for entities.
std::string EscapeHtml(const std::string& text) {
    const std::string valid = ValidUtf8(text);
    std::string out;
    out.reserve(valid.size() + valid.size() / 8);
    for (const char c : valid) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

namespace {

// The formatter is passed in so that one instance serves every row of a table.
std::string LocalDate(LocalTimeFormatter& days, std::int64_t time) {
    return FormatDay(days.Day(time));
}

bool IsWebAddress(const std::string& address) {
    std::string scheme;
    for (const char c : address) {
        if (c == ':') {
            return scheme == "http" || scheme == "https";
        }
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme.size() > 5) {
            return false;
        }
    }
    return false;
}

// The report's look: inline, with no address in it.
constexpr const char* kStyle =
    "body{font-family:sans-serif;color:#222;margin:2em auto;max-width:60em;padding:0 1em}"
    "h1{font-size:1.6em;margin-bottom:.2em}"
    ".evidence figure{display:inline-block;margin:.5em;vertical-align:top;max-width:16em;font-size:.8em}"
    ".evidence img{max-width:16em;border:1px solid #ccc}"
    ".site{font-size:1.1em;margin:0}.date{color:#666;margin-top:.2em}"
    ".figures{display:flex;flex-wrap:wrap;gap:.8em;padding:0;list-style:none}"
    ".figures li{border:1px solid #ccc;border-radius:4px;padding:.5em 1em;min-width:7em}"
    ".figures b{display:block;font-size:1.6em}"
    ".figures small{color:#555}"
    "table{border-collapse:collapse;width:100%;font-size:.9em}"
    "th,td{border-bottom:1px solid #ddd;padding:.3em .5em;text-align:left;vertical-align:top}"
    "td.address{word-break:break-all}"
    "th{background:#f3f3f3}"
    ".live{color:#17692c}.lost,.likely-rejected{color:#a12020}.pending{color:#7a5b00}.not-sent{color:#777}"
    "svg{max-width:100%;height:auto}"
    ".legend span{display:inline-block;width:.8em;height:.8em;margin:0 .3em 0 1em}"
    "@media print{body{margin:0;max-width:none}}";

// Used for both the legend swatches and the bars, so the two always match.
constexpr const char* kSentColour = "#4a78c2";
constexpr const char* kLiveColour = "#3a9a4f";

// Spaces become hyphens to make a CSS class name: a name such as "likely rejected" becomes
// "likely-rejected", the form kStyle's colour classes use.
std::string StateClass(DirectoryState state) {
    std::string name = DirectoryStateName(state);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

void AppendFigure(std::string& out, const char* label, int value, const std::string& detail = {}) {
    out += "<li><b>" + std::to_string(value) + "</b>" + label;
    if (!detail.empty()) {
        out += "<br><small>" + detail + "</small>";
    }
    out += "</li>\n";
}

void AppendFigures(std::string& out, const std::vector<DirectoryStatus>& statuses) {
    const StatusCounts counts = CountStatuses(statuses);
    // The live figure's detail splits live listings by kind; the noindex and "not told" parts
    // appear only when nonzero, e.g. "3 follow, 1 nofollow".
    std::string kinds = std::to_string(counts.follow) + " follow, " + std::to_string(counts.nofollow) + " nofollow";
    if (counts.noindex > 0) {
        kinds += ", " + std::to_string(counts.noindex) + " noindex";
    }
    if (counts.liveUnknownKind > 0) {
        kinds += ", " + std::to_string(counts.liveUnknownKind) + " not told";
    }
    out += "<ul class=\"figures\">\n";
    AppendFigure(out, "sent", counts.sent);
    AppendFigure(out, "live", counts.live, kinds);
    AppendFigure(out, "pending", counts.pending);
    AppendFigure(out, "lost", counts.lost);
    AppendFigure(out, "likely rejected", counts.likelyRejected);
    out += "</ul>\n";
}

void AppendChart(std::string& out, const std::vector<ReportWeek>& weeks) {
    out += "<h2>Each week</h2>\n";
    if (weeks.empty()) {
        out += "<p>Nothing sent yet.</p>\n";
        return;
    }
    // Starting at 1 keeps the division below from dividing by zero when every count is zero. The
    // scale is the largest count of either series.
    int top = 1;
    for (const ReportWeek& week : weeks) {
        top = std::max({top, week.sent, week.newLive});
    }
    // With these sizes the plot runs from x 40 to 710 and from y 10 down to the baseline at 170,
    // since plotWidth is 670 and plotHeight is 160.
    constexpr int kWidth = 720;
    constexpr int kHeight = 200;
    constexpr int kLeft = 40;
    constexpr int kBottom = 30;
    const int plotWidth = kWidth - kLeft - 10;
    // With 12 weeks, slot is 55.8 and bar is 22.3. The two bars of a week sit side by side from
    // 10% into the slot. A bar is at least 0.5 wide however many weeks there are.
    const double slot = static_cast<double>(plotWidth) / static_cast<double>(weeks.size());
    const double bar = std::max(slot * 0.4, 0.5);
    const int plotHeight = kHeight - kBottom - 10;
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", value);
        return std::string(text);
    };
    out += "<p class=\"legend\"><span style=\"background:" + std::string(kSentColour) +
           "\"></span>sent<span style=\"background:" + kLiveColour + "\"></span>new live listings</p>\n";
    out += "<svg width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" viewBox=\"0 0 " +
           std::to_string(kWidth) + " " + std::to_string(kHeight) +
           "\" role=\"img\" aria-label=\"Directories sent and new live listings, week by week\">\n";
    // The axis: zero and the top count.
    const int baseline = 10 + plotHeight;
    out += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(baseline) + "\" x2=\"" +
           std::to_string(kWidth - 10) + "\" y2=\"" + std::to_string(baseline) + "\" stroke=\"#999\"/>\n";
    out += "<text x=\"" + std::to_string(kLeft - 4) + "\" y=\"" + std::to_string(baseline) +
           "\" font-size=\"11\" text-anchor=\"end\">0</text>\n";
    out += "<text x=\"" + std::to_string(kLeft - 4) + "\" y=\"18\" font-size=\"11\" text-anchor=\"end\">" +
           std::to_string(top) + "</text>\n";
    // Keeps the week labels to about eight. With 12 weeks, (12 + 7) / 8 = 2 labels every second
    // week; with 8 weeks or fewer, every week is labelled.
    const std::size_t labelEvery = std::max<std::size_t>(1, (weeks.size() + 7) / 8);
    for (std::size_t i = 0; i < weeks.size(); ++i) {
        const ReportWeek& week = weeks[i];
        const double x = kLeft + slot * static_cast<double>(i) + slot * 0.1;
        const std::pair<int, const char*> bars[] = {{week.sent, kSentColour}, {week.newLive, kLiveColour}};
        for (std::size_t b = 0; b < 2; ++b) {
            // A count equal to top fills the full 160. Zero counts draw no rect at all.
            const double height = static_cast<double>(plotHeight) * bars[b].first / top;
            if (bars[b].first == 0) {
                continue;
            }
            // The title gives each bar its hover text, naming the week and the count.
            out += "<rect x=\"" + number(x + bar * static_cast<double>(b)) + "\" y=\"" + number(baseline - height) +
                   "\" width=\"" + number(bar) + "\" height=\"" + number(height) + "\" fill=\"" + bars[b].second +
                   "\"><title>week of " + week.monday + ": " + std::to_string(bars[b].first) +
                   (b == 0 ? " sent" : " new live") + "</title></rect>\n";
        }
        if (i % labelEvery == 0) {
            out += "<text x=\"" + number(x) + "\" y=\"" + std::to_string(kHeight - 10) + "\" font-size=\"10\">" +
                   week.monday + "</text>\n";
        }
    }
    out += "</svg>\n";
}

void AppendTable(std::string& out, const std::vector<DirectoryStatus>& statuses) {
    out += "<h2>Every directory</h2>\n<table>\n<thead><tr><th>Directory</th><th>Status</th><th>Sent</th>"
           "<th>Live since</th><th>Listing page</th></tr></thead>\n<tbody>\n";
    LocalTimeFormatter days;
    for (const DirectoryStatus& status : statuses) {
        out += "<tr class=\"" + StateClass(status.state) + "\"><td>";
        out += EscapeHtml(status.directory);
        out += "</td><td>" + EscapeHtml(DescribeStatus(status)) + "</td><td>";
        // A known sending date is shown. A directory counted as sent with no date shows "unknown";
        // one not sent leaves the cell empty.
        if (status.sent) {
            out += LocalDate(days, *status.sent);
        } else if (status.IsSent()) {
            out += "unknown";
        }
        out += "</td><td>";
        // The first live date appears only while the directory is still counted as sent.
        if (status.firstLive && status.IsSent()) {
            out += LocalDate(days, *status.firstLive);
        }
        out += "</td><td class=\"address\">";
        // The address is shown only for a listing that was ever live. It is escaped once for both
        // href and text, and it is made a link only for http or https addresses; any other scheme
        // is shown as plain text.
        if (status.WasLive() && !status.listingAddress.empty()) {
            const std::string address = EscapeHtml(status.listingAddress);
            if (IsWebAddress(status.listingAddress)) {
                // A link the reader may follow; nothing is fetched until then.
                out += "<a href=\"" + address + "\" rel=\"noopener noreferrer nofollow\">" + address + "</a>";
            } else {
                out += address;
            }
        }
        out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

void AppendEvidence(std::string& out, const std::vector<ClientReportInput::Picture>& evidence) {
    out += "<h2>Evidence</h2>\n<div class=\"evidence\">\n";
    for (const ClientReportInput::Picture& picture : evidence) {
        // The length from sodium_base64_encoded_len counts a terminating NUL, which the strlen
        // resize below removes.
        std::string encoded(sodium_base64_encoded_len(picture.png.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(picture.png.data()),
                          picture.png.size(), sodium_base64_VARIANT_ORIGINAL);
        encoded.resize(std::strlen(encoded.c_str()));
        // The directory and the picture's name go on two caption lines.
        const std::string caption = EscapeHtml(picture.directory) + "<br>" + EscapeHtml(picture.name);
        out += "<figure><img src=\"data:image/png;base64," + encoded + "\" alt=\"" + EscapeHtml(picture.name) +
               "\"><figcaption>" + caption + "</figcaption></figure>\n";
    }
    out += "</div>\n";
}

} // namespace

// Sending times come from records that were Sent or MarkedByHand. New-live times come from the
// first live date of directories still counted as sent. Both lists go to CountWeeks with now and
// kReportWeeks.
std::vector<ReportWeek> ReportWeeks(const ClientReportInput& input) {
    std::vector<std::int64_t> sent;
    for (const AttemptRecord& record : input.records) {
        if (record.outcome == AttemptOutcome::Sent || record.outcome == AttemptOutcome::MarkedByHand) {
            sent.push_back(record.time);
        }
    }
    std::vector<std::int64_t> newLive;
    for (const DirectoryStatus& status : input.statuses) {
        if (status.IsSent() && status.firstLive) {
            newLive.push_back(*status.firstLive);
        }
    }
    return CountWeeks(sent, newLive, input.now, kReportWeeks);
}

std::string FormatClientReport(const ClientReportInput& input) {
    LocalTimeFormatter days;
    const std::string date = LocalDate(days, input.now);
    std::string out;
    // A rough size guess: 4 KiB for the frame plus 200 bytes per table row.
    out.reserve(4096 + input.statuses.size() * 200);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing may be loaded: no script, no picture, no font, no style sheet
    // from elsewhere. The evidence's pictures are inline, as data: addresses.
    out += input.evidence.empty()
               ? "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
               : "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
                 "img-src data:\">\n";
    out += "<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Directory report: ";
    // The title names the site, or the profile when no site is known.
    out += EscapeHtml(input.site.empty() ? input.profile : input.site);
    out += "</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<h1>Directory report</h1>\n<p class=\"site\">";
    out += EscapeHtml(input.site);
    // The dash appears only when a site name precedes the profile.
    out += input.site.empty() ? "" : " &mdash; ";
    out += "profile " + EscapeHtml(input.profile);
    out += "</p>\n<p class=\"date\">As of " + date + "</p>\n";
    AppendFigures(out, input.statuses);
    AppendChart(out, ReportWeeks(input));
    AppendTable(out, input.statuses);
    // The evidence section is added only when there are pictures, matching the policy above, which
    // allows data: images only then.
    if (!input.evidence.empty()) {
        AppendEvidence(out, input.evidence);
    }
    out += "</body>\n</html>\n";
    return out;
}

bool MakeClientReport(const std::filesystem::path& historyFile, const std::filesystem::path& stateFile,
                      const std::vector<std::filesystem::path>& databases, const std::string& profile, std::int64_t now,
                      ClientReportInput& input, std::vector<std::string>& warnings, std::string& error) {
    // Reset so nothing from an earlier call stays. warnings is only appended to, never cleared.
    input = ClientReportInput{};
    input.profile = profile;
    input.now = now;
    ProfileHistory history{profile};
    CProfileList profiles;
    // On failure, the error comes from ReadHistoryFiles and input holds only the profile and now.
    if (!ReadHistoryFiles(historyFile, stateFile, &profile, history.records, profiles, error, &history.checks)) {
        return false;
    }
    CProfile found;
    // A profile missing from the state file leaves the site empty and adds no marks; the report is
    // still built.
    if (profiles.FindProfile(profile, found)) {
        input.site = found.m_strUrl;
        for (std::string_view directory : found.m_sentDirectories) {
            history.markedDirectories.emplace_back(directory);
        }
    }
    // Errors from exists are ignored, so a database whose check fails is treated as missing and
    // skipped without a warning.
    std::error_code ignored;
    std::vector<std::string> names;
    MessageCollector messages;
    for (std::size_t i = 0; i < databases.size(); ++i) {
        if (!std::filesystem::exists(databases[i], ignored)) {
            continue;
        }
        CDirectoryDatabase database(messages);
        std::vector<std::string> some;
        if (!database.LoadFile(databases[i].string()) || !database.GetDirectoryNames(some)) {
            warnings.push_back(databases[i].string() + " cannot be read; its directories are left out.");
            continue;
        }
        // Names are joined in database order; nothing here removes names that appear in more than
        // one database.
        names.insert(names.end(), some.begin(), some.end());
    }
    input.statuses = BuildDirectoryStatuses(names, history, now);
    // The records are moved only after BuildDirectoryStatuses has read history, which still holds
    // them at that point.
    input.records = std::move(history.records);
    return true;
}

bool WriteClientReportFile(const std::filesystem::path& file, const std::string& html,
                           const std::filesystem::path& dataFolder, std::string& error) {
    // ExportFileMode supplies the file mode used for the written page.
    return WriteExportFile(file, html, dataFolder, error, ExportFileMode());
}

} // namespace vantorel
