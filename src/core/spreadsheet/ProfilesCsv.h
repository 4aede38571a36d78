#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/CProfile.h"

namespace vantorel {

// Profiles in a spreadsheet: CSV (RFC 4180), UTF-8, a header row naming the
// columns, in any order and letter case:
//   name (required), url, title, description, category, subcategory,
//   keywords, email, first name, last name,
//   title variants, description variants (items separated by '|'),
//   field-<name> (a custom field; lower-case letters, digits and '-').
// A byte order mark at the start is skipped, CR LF and LF both end a record,
// and a leading apostrophe before =, +, -, @, a tab, a carriage return or a
// second apostrophe is taken away (the export puts one there to keep
// spreadsheets from running a value as a formula, and before a value's own
// leading apostrophe, so that the two can be told apart). A field holding a
// NUL byte makes its row a bad one.

// A row that cannot be imported, and why.
struct CsvProblem {
    std::size_t line = 0; // where the row starts, from 1
    std::string reason;

    bool operator==(const CsvProblem& other) const { return line == other.line && reason == other.reason; }
};

// What a file holds. Only the columns it has change an existing profile.
struct ProfilesCsv {
    std::vector<CProfile> profiles; // in file order; extras without a group
    std::vector<std::size_t> lines; // where each profile's row starts
    std::vector<bool> columns;      // for each of the ten texts, whether the file has its column
    bool hasTitleVariants = false;
    bool hasDescriptionVariants = false;
    std::vector<std::string> fieldColumns; // the custom fields the file has columns for
    std::vector<CsvProblem> problems;      // empty when every row can be imported
};

// Reads the file's bytes. Every problem is listed; the profiles are only of use
// when there is none.
ProfilesCsv ParseProfilesCsv(std::string_view bytes);

// What an import did, by profile name.
struct ProfilesImportOutcome {
    std::vector<std::string> added;
    std::vector<std::string> updated;
    std::vector<std::string> skipped; // already there, and not to be replaced
};

// Adds the file's profiles to the list: a new name at the end; a name the list
// has updated in place (the first profile bearing it: its columns' texts and
// extras, keeping its sent marks, skip list and other fields) when replace is
// set, and otherwise left as it is and named among the skipped.
ProfilesImportOutcome ApplyProfilesCsv(const ProfilesCsv& csv, CProfileList& profiles, bool replace);

// The names of the file's profiles that the list has already, in file order.
std::vector<std::string> ProfilesAlreadyThere(const ProfilesCsv& csv, const CProfileList& profiles);

// Whether importing the file would give some profile variants or custom fields.
bool CsvHoldsExtras(const ProfilesCsv& csv);

// What an import did, in one line: "2 added, 1 updated, 0 skipped".
std::string ImportCountsText(const ProfilesImportOutcome& outcome);

// The bad rows for the user, one line each ("Line 4: ..."); after `most`
// of them, how many more there are.
std::string CsvProblemsText(const std::vector<CsvProblem>& problems, std::size_t most = 20);

// The list as CSV in the same format: every column, the custom fields'
// columns in the order they are first met, CR LF line ends, each field
// through CsvField. A variant holding '|' cannot be told from two; such
// profiles are named in ambiguous.
std::string FormatProfilesCsv(const CProfileList& profiles, std::vector<std::string>* ambiguous = nullptr);

// The whole import on the data folder's files: reads csvFile, the state file
// and profiles.ini beside it, applies the rows, and writes profiles.ini, then
// the state file, each through a temporary file. Nothing is written when any
// row is bad (problems lists them), or when either file cannot be read or
// profiles.ini cannot be written; false with a reason in error then.
bool ImportProfilesFile(const std::filesystem::path& csvFile, const std::filesystem::path& stateFile, bool replace,
                        ProfilesImportOutcome& outcome, std::vector<CsvProblem>& problems, std::string& error);

} // namespace vantorel
