#include "update/UpdateOutcome.h"

#include "update/UpdateWorker.h"

namespace vantorel {

UpdateOutcome UpdateOutcomeFromDialogResult(int result) {
    switch (result) {
    case kUpdateInstalled:
        return UpdateOutcome::Installed;
    case kUpdateNotRetrieved:
        return UpdateOutcome::NotRetrieved;
    default:
        return UpdateOutcome::InternalError;
    }
}

ShownMessage UpdateOutcomeMessage(UpdateOutcome outcome) {
    switch (outcome) {
    case UpdateOutcome::Installed:
        return {"Update successful", "Update", MessageIcon::None};
    case UpdateOutcome::NotRetrieved:
        return {"The update could not be retrieved", "Error", MessageIcon::Warning};
    case UpdateOutcome::InternalError:
        break;
    }
    return {"Internal error", "Error", MessageIcon::Error};
}

} // namespace vantorel
