#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

enum class LintSeverity {
    Error,   // the program misbehaves on it: a directory not listed, a wrong address, a lost success check
    Warning, // probably a mistake: the program goes on, but not as the author meant
};

const char* LintSeverityName(LintSeverity severity); // "error" or "warning"

// One thing wrong with a directory database, where it stands in the file.
// Lines and columns count from 1; the column counts characters of a UTF-8
// line. A column of 0 means the file's bytes could not be mapped to columns
// (another encoding than an ASCII-compatible one), and only the line is known.
struct LintFinding {
    int line = 0;
    int column = 0;
    LintSeverity severity = LintSeverity::Warning;
    std::string code; // stable, for scripts: "duplicate-name", "unknown-attribute", ...
    std::string message;
};

enum class LintStatus {
    Clean,      // read, nothing found
    Findings,   // read, at least one finding
    Unreadable, // missing, unreadable, not well formed, or expanding beyond reason
};

struct LintReport {
    std::string file; // as the caller named it
    LintStatus status = LintStatus::Unreadable;
    // Why the file could not be read, and where, when libxml2 said so.
    std::string error;
    int errorLine = 0;
    int errorColumn = 0;
    std::vector<LintFinding> findings; // in file order
    // The custom fields the items use ("#phone#" as "phone"): placeholders that
    // are no built-in one and no variable of their directory, whose names are
    // custom field names. Sorted, each once. They are no finding: a profile
    // supplies them from profiles.ini.
    std::vector<std::string> customFields;
    // The signed timestamp of the database, when one was found: in the
    // signature beside a named file, or the installed database's record.
    std::optional<std::uint64_t> timestamp;
};

// Checks a directory database held in memory with the program's own parser
// and rules, for the mistakes that make the program skip, misplace or
// misjudge something without telling the user. Reads nothing else and never
// touches the network; `file` only names the text in the report.
LintReport LintDatabase(std::string_view xml, const std::string& file);

// The same for a file, which is read and never written.
LintReport LintDatabaseFile(const std::string& path);

// 0 for a clean file, 1 when there are findings, 2 when it cannot be read.
int LintExitStatus(const LintReport& report);

// One line per finding, "FILE:LINE:COLUMN: SEVERITY: CODE: MESSAGE", as
// compilers print them, so editors and CI logs link to the place; then, when
// the database uses custom fields, "FILE: note: custom fields: #a# #b#".
std::string FormatLintText(const LintReport& report);

// The same findings as one JSON object:
// {"file": ..., "status": "clean"|"findings"|"unreadable", "error": ...,
//  "findings": [{"line", "column", "severity", "code", "message"}]}.
std::string FormatLintJson(const LintReport& report);

} // namespace vantorel
