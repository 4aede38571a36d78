#pragma once

#include "platform/UserMessages.h"

namespace vantorel {

// The wait dialog's own result when it could not run the worker at all (no
// address, no database path, no thread).
inline constexpr int kUpdateInternalError = -1;

// How the update command ended, as the user is told.
enum class UpdateOutcome {
    Installed,    // the new database is in place: reload it
    NotRetrieved, // nothing changed
    InternalError,
};

// The wait dialog's result as an outcome: 0 and 1 are the worker's; anything
// else means the dialog did not end the way it should have.
UpdateOutcome UpdateOutcomeFromDialogResult(int result);

// The message that reports an outcome: text, caption and icon.
ShownMessage UpdateOutcomeMessage(UpdateOutcome outcome);

} // namespace vantorel
