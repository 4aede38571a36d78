#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "listings/ListingCheck.h"
#include "platform/Clock.h"
#include "profiles/CProfile.h"
#include "report/CheckSchedule.h"

namespace vantorel {

// The data folder's file of the settings the user changes from the Settings
// menu: a GLib key file.
inline constexpr const char* kSettingsFileName = "settings.ini";

// Whether listing checks run on a schedule: the environment variable
// VANTOREL_SCHEDULED_CHECKS when it is set and not empty ("0", "off", "false"
// or "no" turn the schedule off, anything else on), else the settings file's
// key scheduled-checks in its group [Listings], else on. A file that cannot
// be read or a value that is not a boolean counts as on.
bool ReadScheduledChecksSwitch(const std::filesystem::path& settingsFile);

// Keeps the switch in the settings file, with every other key of the file as
// it was, through a replacement file (private to its owner, 0600). False
// with a message for the user in error; the file is then as it was.
bool WriteScheduledChecksSwitch(const std::filesystem::path& settingsFile, bool on, std::string& error);

// The profile's directories due for a listing check now (the clock's time),
// by the schedule's rule (DueListingChecks) over the statuses the history and
// the profile's sent marks give, in the database's order. Directories the
// database no longer lists are left out: there is nowhere to look. Nothing
// when the schedule is off. False with why in error when the database or the
// history cannot be read; a history file that does not exist yet is empty.
// Nothing is written: the history is opened for reading.
bool DueScheduledListingTargets(const std::string& databasePath, const std::filesystem::path& historyFile,
                                const CProfile& profile, const CheckScheduleOptions& options, const WallClock& clock,
                                std::vector<ListingTarget>& due, std::string& error);

// The page check's limits for a run in the background: the same timeouts and
// sizes as Check Listings, but only a few pages at a time (two at once, one
// to a host), so that the user's own browsing is not slowed down.
PageCheckOptions ScheduledPageCheckOptions();

} // namespace vantorel
