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
        // A cancelled update shows no message (the status line says so).
        {UpdateOutcome::Cancelled, UpdateOutcome::Cancelled, {"", "", MessageIcon::None}},
        // Results the dialog never ends with (a window manager's close, a
        // stray response) are internal errors too, never a silent success.
        {-4, UpdateOutcome::InternalError, {"Internal error", "Error", MessageIcon::Error}},
        {-6, UpdateOutcome::InternalError, {"Internal error", "Error", MessageIcon::Error}},
        {3, UpdateOutcome::InternalError, {"Internal error", "Error", MessageIcon::Error}},
    };
    for (const OutcomeCase& c : cases) {
        const UpdateOutcome outcome = UpdateOutcomeFromDialogResult(c.dialogResult);
        EXPECT_EQ(outcome.result, c.outcome) << c.dialogResult;
        EXPECT_EQ(UpdateOutcomeMessage(outcome), c.message) << c.dialogResult;
    }
}

// A refused signature says why on a second line; other failures keep the one line.
TEST(UpdateOutcome, RefusedSignatureAddsTheReasonOnASecondLine) {
    const UpdateOutcome refused(UpdateOutcome::NotRetrieved, UpdateFailure::Signature,
                                "The signature does not match the database.");
    EXPECT_EQ(UpdateOutcomeMessage(refused),
              (ShownMessage{"The update could not be retrieved\nThe signature does not match the database.", "Error",
                            MessageIcon::Warning}));
    for (const UpdateFailure failure : {UpdateFailure::TooLarge, UpdateFailure::TimedOut, UpdateFailure::HtmlPage}) {
        const UpdateOutcome other(UpdateOutcome::NotRetrieved, failure, "a technical detail");
        EXPECT_EQ(UpdateOutcomeMessage(other).text, "The update could not be retrieved") << UpdateFailureName(failure);
    }
}

} // namespace
} // namespace vantorel
