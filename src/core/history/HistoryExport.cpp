/*
 * Loads the history store and the state file's profiles for export, then either turns them into
 * rows and CSV text in memory or streams given rows to a file. ReadHistoryFiles is the shared
 * first step. ExportHistoryCsv builds rows with BuildHistoryRows and formats them whole, while
 * WriteHistoryCsvFile hands each CSV piece to a ReplacementFile.
 */
#include "history/HistoryExport.h"

#include <vector>

#include "history/HistoryReport.h"
#include "history/HistoryStore.h"
#include "platform/DataFolder.h"
#include "platform/ReplacementFile.h"
#include "profiles/StateFile.h"

namespace vantorel {

bool ReadHistoryFiles(const std::filesystem::path& historyFile, const std::filesystem::path& stateFile,
                      const std::string* profile, std::vector<AttemptRecord>& records, CProfileList& profiles,
                      std::string& error, std::vector<ListingCheckRecord>* checks) {
    std::error_code ignored;
    // Outputs are cleared first, so records from an earlier call never mix with these.
    records.clear();
    if (checks != nullptr) {
        checks->clear();
    }
    if (std::filesystem::exists(historyFile, ignored)) {
        HistoryStore store;
        // error is passed to each step, and the chain stops at the first step that fails.
        if (!store.OpenForReading(historyFile, error) || !store.ReadAll(records, error, profile) ||
            (checks != nullptr && !store.ReadListingCheckRecords(*checks, error, profile))) {
            return false;
        }
    }
    profiles = CProfileList();
    if (std::filesystem::exists(stateFile, ignored)) {
        std::string lastProfile;
        if (!ReadStateFile(stateFile, lastProfile, profiles)) {
            error = "The profiles in " + stateFile.string() + " cannot be read.";
            return false;
        }
    }
    // The name is checked against the profiles only when nothing at all was found, so a profile
    // known only to the history passes.
    if (profile != nullptr && records.empty() && (checks == nullptr || checks->empty())) {
        CProfile found;
        if (!profiles.FindProfile(*profile, found)) {
            error = "No profile named \"" + *profile + "\" in " + stateFile.string() + " or in the history.";
            return false;
        }
    }
    return true;
}

bool ExportHistoryCsv(const std::filesystem::path& historyFile, const std::filesystem::path& stateFile,
                      const std::string* profile, std::string& csv, std::string& error) {
    std::vector<AttemptRecord> records;
    CProfileList profiles;
    if (!ReadHistoryFiles(historyFile, stateFile, profile, records, profiles, error)) {
        return false;
    }
    csv = FormatHistoryCsv(BuildHistoryRows(records, profiles, profile));
    return true;
}

bool WriteHistoryCsvFile(const std::filesystem::path& file, const std::vector<HistoryRow>& rows,
                         const std::filesystem::path& dataFolder, std::string& error) {
    error = dataFolder.empty() ? std::string() : RefuseExportTarget(file, dataFolder);
    if (!error.empty()) {
        return false;
    }
    ReplacementFile replacement(ExportFileMode());
    // Install runs only when Create and every piece's Write succeeded; any false leads to the
    // message built from Failure().
    if (replacement.Create(file) &&
        FormatHistoryCsv(rows, [&](std::string_view piece) { return replacement.Write(piece.data(), piece.size()); }) &&
        replacement.Install()) {
        return true;
    }
    error = ReplaceFailureText(file, replacement.Failure());
    return false;
}

} // namespace vantorel
