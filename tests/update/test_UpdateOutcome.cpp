#include "update/UpdateOutcome.h"

#include "update/UpdateWorker.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

struct OutcomeCase {
    int dialogResult;
    UpdateOutcome::Result outcome;
    ShownMessage message;
};

TEST(UpdateOutcome, EachDialogResultHasItsMessage) {
    const OutcomeCase cases[] = {
        {UpdateOutcome::Installed, UpdateOutcome::Installed, {"Update successful", "Update", MessageIcon::None}},
        {UpdateOutcome::NotRetrieved,
         UpdateOutcome::NotRetrieved,
         {"The update could not be retrieved", "Error", MessageIcon::Warning}},
        {UpdateOutcome::InternalError, UpdateOutcome::InternalError, {"Internal error", "Error", MessageIcon::Error}},
        // Results the dialog never ends with (a window manager's close, a
        // stray response) are internal errors too, never a silent success.
        {-4, UpdateOutcome::InternalError, {"Internal error", "Error", MessageIcon::Error}},
        {2, UpdateOutcome::InternalError, {"Internal error", "Error", MessageIcon::Error}},
    };
    for (const OutcomeCase& c : cases) {
        const UpdateOutcome outcome = UpdateOutcomeFromDialogResult(c.dialogResult);
        EXPECT_EQ(outcome.result, c.outcome) << c.dialogResult;
        EXPECT_EQ(UpdateOutcomeMessage(outcome), c.message) << c.dialogResult;
    }
}

} // namespace
} // namespace vantorel
