#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "history/HistoryReport.h"
#include "platform/ReplacementFile.h"

namespace vantorel {

// What the history file and the state file hold: the records, the listing
// checks' findings when checks is given, and the profiles; only one
// profile's records and findings when profile is given. A history file that
// does not exist yet holds no records; a state file that does not exist holds
// no profiles. False with a message for the user in error when either cannot
// be read, or when no profile of that name is known to either.
bool ReadHistoryFiles(const std::filesystem::path& historyFile, const std::filesystem::path& stateFile,
                      const std::string* profile, std::vector<AttemptRecord>& records, CProfileList& profiles,
                      std::string& error, std::vector<ListingCheckRecord>* checks = nullptr);

// The export's rows gathered from the history file and the sent marks of the
// state file, as CSV (see FormatHistoryCsv); only one profile's when profile
// is given. A history file that does not exist yet holds no records; a state
// file that does not exist holds no marks. False with a message for the user
// in error when either cannot be read, or when no profile of that name is
// known to either.
bool ExportHistoryCsv(const std::filesystem::path& historyFile, const std::filesystem::path& stateFile,
                      const std::string* profile, std::string& csv, std::string& error);

// The rows' CSV (FormatHistoryCsv) written to the file the same way, and
// refused when it is one of dataFolder's own files (nothing is refused when
// dataFolder is empty), made and written a piece at a time. False with a message for the user in error.
bool WriteHistoryCsvFile(const std::filesystem::path& file, const std::vector<HistoryRow>& rows,
                         const std::filesystem::path& dataFolder, std::string& error);

} // namespace vantorel
