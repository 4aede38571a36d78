/*
 * Turns update results into text: a fixed name for each failure, an outcome from the wait dialog's
 * integer response, and the message shown to the user. UpdateOutcomeFromDialogResult relies on
 * each Result value doubling as the dialog's response for it, so known responses map straight back
 * and any other folds into InternalError.
 */
#include "update/UpdateOutcome.h"

namespace vantorel {

const char* UpdateFailureName(UpdateFailure failure) {
    switch (failure) {
    case UpdateFailure::None:
        return "None";
    case UpdateFailure::InvalidParameters:
        return "InvalidParameters";
    case UpdateFailure::Cancelled:
        return "Cancelled";
    case UpdateFailure::TemporaryFile:
        return "TemporaryFile";
    case UpdateFailure::Connection:
        return "Connection";
    case UpdateFailure::TimedOut:
        return "TimedOut";
    case UpdateFailure::HttpStatus:
        return "HttpStatus";
    case UpdateFailure::HtmlPage:
        return "HtmlPage";
    case UpdateFailure::NotDirectoryDatabase:
        return "NotDirectoryDatabase";
    case UpdateFailure::Install:
        return "Install";
    case UpdateFailure::Signature:
        return "Signature";
    case UpdateFailure::TooLarge:
        return "TooLarge";
    case UpdateFailure::Internal:
        return "Internal";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, since
    // every named failure has its case.
    return "?";
}

UpdateOutcome UpdateOutcomeFromDialogResult(int result) {
    switch (result) {
    case UpdateOutcome::Installed:
        return UpdateOutcome::Installed;
    case UpdateOutcome::NotRetrieved:
        return UpdateOutcome::NotRetrieved;
    case UpdateOutcome::Cancelled:
        return UpdateOutcome::Cancelled;
    // Responses like -1 or 5 both land here, so any unexpected dialog ending is reported as an
    // internal error.
    default:
        return UpdateOutcome::InternalError;
    }
}

ShownMessage UpdateOutcomeMessage(const UpdateOutcome& outcome) {
    switch (outcome.result) {
    case UpdateOutcome::Installed:
        return {"Update successful", "Update", MessageIcon::None};
    case UpdateOutcome::NotRetrieved: {
        std::string text = "The update could not be retrieved";
        // Only a refused signature's detail is a sentence meant for the user; other failures keep
        // their technical detail out of the message.
        if (outcome.failure == UpdateFailure::Signature && !outcome.detail.empty()) {
            text += "\n" + outcome.detail;
        }
        return {text, "Error", MessageIcon::Warning};
    }
    case UpdateOutcome::Cancelled:
        return {"", "", MessageIcon::None};
    case UpdateOutcome::InternalError:
        break;
    }
    // InternalError breaks out of the switch to here, as would a result value outside the
    // enumerators.
    return {"Internal error", "Error", MessageIcon::Error};
}

} // namespace vantorel
