/*
 * Reads and writes the scheduled-checks switch in a GLib key file, and finds which of a profile's
 * directories a scheduled run should check. DueScheduledListingTargets loads the database's
 * targets, reads the profile's part of the history for reading only, builds the statuses with the
 * profile's sent marks, and gives them with the last check times to DueListingChecks; the due
 * names are then mapped back onto the targets in the database's order.
 */
#include "report/ListingSchedule.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <system_error>

#include "history/HistoryStore.h"
#include "platform/Environment.h"
#include "platform/ReplacementFile.h"
#include "report/DirectoryStatus.h"

namespace vantorel {
namespace {

constexpr const char* kGroup = "Listings";
constexpr const char* kKey = "scheduled-checks";

// A key file freed when it goes out of scope.
struct KeyFile {
    // The key file is made on construction and freed in the destructor; copying is deleted so it
    // is freed once.
    GKeyFile* file = g_key_file_new();
    KeyFile() = default;
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;
    ~KeyFile() { g_key_file_free(file); }
};

bool LoadKeyFile(KeyFile& keys, const std::filesystem::path& file) {
    // Comments are kept so that rewriting the file leaves them in place; GLib's error is dropped
    // and the caller sees only false.
    return g_key_file_load_from_file(keys.file, file.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr) != FALSE;
}

} // namespace

bool ReadScheduledChecksSwitch(const std::filesystem::path& settingsFile) {
    // The environment overrides the file; the value is lowercased, so "OFF" or "No" also turn the
    // schedule off.
    if (const std::optional<std::string> forced = NonEmptyEnvironment("VANTOREL_SCHEDULED_CHECKS")) {
        std::string value = *forced;
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return value != "0" && value != "off" && value != "false" && value != "no";
    }
    KeyFile keys;
    if (!LoadKeyFile(keys, settingsFile)) {
        // A missing or unreadable file counts as on.
        return true;
    }
    GError* problem = nullptr;
    const gboolean on = g_key_file_get_boolean(keys.file, kGroup, kKey, &problem);
    // A missing key or a value that is not a boolean sets problem, and counts as on.
    if (problem != nullptr) {
        g_error_free(problem);
        return true;
    }
    return on != FALSE;
}

bool WriteScheduledChecksSwitch(const std::filesystem::path& settingsFile, bool on, std::string& error) {
    KeyFile keys;
    // A file that is not a key file is replaced rather than kept half-read.
    LoadKeyFile(keys, settingsFile);
    g_key_file_set_boolean(keys.file, kGroup, kKey, on ? TRUE : FALSE);
    gsize length = 0;
    gchar* data = g_key_file_to_data(keys.file, &length, nullptr);
    // length bounds the text, and a null buffer gives an empty text.
    const std::string text(data != nullptr ? data : "", length);
    g_free(data);
    return WriteFileReplacing(settingsFile, text, kDataFileMode, error);
}

bool DueScheduledListingTargets(const std::string& databasePath, const std::filesystem::path& historyFile,
                                const CProfile& profile, const CheckScheduleOptions& options, const WallClock& clock,
                                std::vector<ListingTarget>& due, std::string& error) {
    due.clear();
    // When the schedule is off or nothing is marked sent, there is no work: success with due
    // empty.
    if (!options.enabled || profile.m_sentDirectories.empty()) {
        return true;
    }
    std::optional<std::vector<ListingTarget>> targets = LoadListingTargets(databasePath, profile, error);
    if (!targets) {
        error = databasePath + ": " + error;
        return false;
    }
    ProfileHistory history{profile.m_strName};
    std::map<std::string, std::int64_t> checked;
    std::error_code missing;
    // The error_code overload returns false on a failure to look, so that is treated as a history
    // that does not exist yet.
    if (std::filesystem::exists(historyFile, missing)) {
        HistoryStore store;
        // Every read is filtered to this profile; any failure returns false with the store's
        // message.
        if (!store.OpenForReading(historyFile, error) || !store.ReadAll(history.records, error, &profile.m_strName) ||
            !store.ReadListingCheckRecords(history.checks, error, &profile.m_strName) ||
            !store.ReadListingChecks(profile.m_strName, checked, error)) {
            return false;
        }
    }
    for (std::string_view directory : profile.m_sentDirectories) {
        history.markedDirectories.emplace_back(directory);
    }
    std::vector<std::string> names;
    for (const ListingTarget& target : *targets) {
        names.push_back(target.directory);
    }
    const std::vector<std::string> dueNames =
        DueListingChecks(BuildDirectoryStatuses(names, history, clock()), checked, options, clock);
    const std::set<std::string> wanted(dueNames.begin(), dueNames.end());
    for (ListingTarget& target : *targets) {
        // A target with neither a listing nor a submit address has nowhere to look. Targets are
        // moved into due, so *targets is not read afterwards.
        const bool listed = !target.listingAddress.empty() || !target.submitAddress.empty();
        if (listed && wanted.count(target.directory) != 0) {
            due.push_back(std::move(target));
        }
    }
    return true;
}

PageCheckOptions ScheduledPageCheckOptions() {
    PageCheckOptions options;
    options.maxTransfers = 2;
    options.maxPerHost = 1;
    return options;
}

} // namespace vantorel
