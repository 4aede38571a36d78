#pragma once

#include <string>

#include "platform/UserMessages.h"

namespace vantorel {

// Why an update was not installed.
enum class UpdateFailure {
    None,
    InvalidParameters, // no address or no database path
    Cancelled,
    TemporaryFile,        // the temporary file could not be created or written
    Connection,           // no connection, a refused protocol, a broken or cut-off transfer
    TimedOut,             // no connection in time, or the server stopped sending
    HttpStatus,           // an answer other than 2xx
    HtmlPage,             // the answer holds "<HTML>" or "<html>"
    NotDirectoryDatabase, // not well-formed XML with the document element r
    Install,              // the download could not be put in the database's place
    Signature,            // no update key, or no good signature by it: the detail says why, for the user
    TooLarge,             // the document grew past the size limit
    Internal,             // the download stopped on an unexpected error (an exception on its thread)
};

const char* UpdateFailureName(UpdateFailure failure);

// How an update ended: what the worker returns, what the wait dialog ends
// with, and what the update command reports to the user.
struct UpdateOutcome {
    // Each value is also the wait dialog's response for it.
    enum Result : int {
        Installed = 0,      // the new database is in place: reload it
        NotRetrieved = 1,   // nothing was installed; the old database is untouched
        InternalError = -1, // the wait dialog could not run the worker at all (no address, no path, no thread)
        Cancelled = 2,      // the user cancelled the wait dialog; nothing was installed
    };

    UpdateOutcome(Result r = NotRetrieved, UpdateFailure f = UpdateFailure::None, std::string d = {})
        : result(r), failure(f), detail(std::move(d)) {}

    bool operator==(Result other) const { return result == other; }
    bool operator!=(Result other) const { return result != other; }

    Result result;
    UpdateFailure failure;
    std::string detail; // a technical account of the failure, for tests and debugging
};

// The wait dialog's response as an outcome: Installed and NotRetrieved are
// the worker's, Cancelled the user's; anything else means the dialog did not
// end the way it should have, an internal error.
UpdateOutcome UpdateOutcomeFromDialogResult(int result);

// The message that reports an outcome: text, caption and icon. A refused
// signature adds a second line that says why. A cancelled update shows no
// message: its text is empty, and kUpdateCancelledStatus goes to the status
// line instead.
ShownMessage UpdateOutcomeMessage(const UpdateOutcome& outcome);

// The status line's text after a cancelled update.
inline constexpr const char* kUpdateCancelledStatus = "Update cancelled: the directory database is unchanged";

} // namespace vantorel
