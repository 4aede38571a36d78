#pragma once

namespace vantorel {

// Why a command-line mode ends, and the one exit status each cause gives in
// every mode: 0 when all is well, 1 when the command ran to its end and found
// something not as it should be, 2 when it could not do its work. The table
// "Exit status" in docs/command-line.md is this one.
enum class ExitCause {
    Done,            // 0: the work is done and every item is as it should be
    Findings,        // 1: the work is done and some items are not (findings, pages not ok, listings not found,
                     //    addresses not added, profiles left alone, a variant that does not read back the same)
    NotChecked,      // 2: some items could not be checked at all (a listing page that could not be fetched)
    Usage,           // 2: the arguments are not ones the command takes
    NoDataFolder,    // 2: there is no data folder (no home folder)
    Unreadable,      // 2: an input cannot be read: a database, a list, a CSV file with a bad row, sv.dat,
                     //    profiles.ini, mydirdata.xml, the history
    UnknownProfile,  // 2: the profile named, or the current one, is not there
    Unwritable,      // 2: the output file or standard output cannot be written
    OwnFileRefused,  // 2: the output file is one of the data folder's own
    FolderInUse,     // 2: a window holds the data folder the command would write
    InternalError,   // 2: the command stopped on an internal error
};

constexpr int ExitStatusOf(ExitCause cause) {
    switch (cause) {
    case ExitCause::Done:
        return 0;
    case ExitCause::Findings:
        return 1;
    case ExitCause::NotChecked:
    case ExitCause::Usage:
    case ExitCause::NoDataFolder:
    case ExitCause::Unreadable:
    case ExitCause::UnknownProfile:
    case ExitCause::Unwritable:
    case ExitCause::OwnFileRefused:
    case ExitCause::FolderInUse:
    case ExitCause::InternalError:
        break;
    }
    return 2;
}

} // namespace vantorel
