/*
 * Runs the hand-taught adding of a directory. OnAddDirectory asks for a name and submission page
 * and has the session open that page. OnLearnThisForm reads the page's source and then its form
 * through the page driver, and Preview lets the user edit and trim the learned items.
 * OnLearningAnswer then asks for a success text on the answer page and has the session save the
 * directory. The learning state lives in the session's DirectoryLearning flow, reached through
 * Flow(); this class only sequences dialogs, the message bar and the asynchronous page reads
 * around it, and drops callbacks that arrive after destruction or after a newer reading.
 */
#include "learning/DirectoryLearner.h"

#include "browser/BrowserPage.h"
#include "browser/PageDriver.h"
#include "automation/Placeholders.h"
#include "learning/AddDirectoryDialog.h"
#include "learning/DirectoryItemsDialog.h"
#include "learning/SuccessTextDialog.h"
#include "learning/LearnedValue.h"
#include "learning/SuccessTextProposal.h"
#include "browser/CBrowserCtrl.h"
#include "learning/RunUntilAccepted.h"
#include "platform/Settings.h"

namespace vantorel {

namespace {

// The intro shown above the items table by Preview.
const char kLearnIntro[] =
    "These fields of the form were learned from what you typed. Values taken from the profile became "
    "placeholders, so the form fills itself for every profile; typed text that matches no field of the profile "
    "stays as it is (see Note). Edit a value by clicking it, and untick what is not to be filled.";

} // namespace

// The bar's two buttons call back into this object, so the bar must not outlive it; as a member it
// is destroyed with it.
DirectoryLearner::DirectoryLearner(Gtk::Window& parent, SubmissionSession& session, BrowserPage& page,
                                   UserMessages& messages)
    : m_parent(parent), m_session(session), m_driver(page.Driver()), m_browser(page.Browser()), m_messages(messages),
      m_bar("Add Directory", "Adding a directory", Gtk::MESSAGE_INFO,
            {{"_Learn This Form", "Learn This Form", [this] { OnLearnThisForm(); }},
             {"Stop _Adding", "Stop Adding", [this] { Cancel(); }}}) {
    // Registering makes the session call OnDirectoryOpened and OnLearningAnswer; the destructor
    // unregisters.
    m_session.AddObserver(*this);
    // The first submission of an imported directory is offered as a learned
    // directory's answer page is.
    m_session.SetSuccessTextQuestion([this](const SuccessTextOffer& offer) {
        // Imported directories get the same success text dialog that OnLearningAnswer uses, with
        // the offer's fields passed through unchanged.
        return AskSuccessText(m_parent, m_messages, offer.directory, offer.profile, offer.proposal, offer.source,
                              offer.contentType);
    });
}

// Pending page-driver callbacks hold only a weak pointer to m_alive, which expires once this
// object's members are destroyed, so they return without touching it.
DirectoryLearner::~DirectoryLearner() {
    *m_alive = false;
    // An empty function withdraws the question, so the session no longer calls into this object.
    m_session.SetSuccessTextQuestion({});
    m_session.RemoveObserver(*this);
}

void DirectoryLearner::Tell(const std::string& text, MessageIcon icon) {
    m_messages.Show(text, kApplicationName, icon);
}

void DirectoryLearner::ShowBar(const std::string& text) {
    m_bar.Show(text);
}

void DirectoryLearner::HideBar() {
    m_bar.Hide();
}

// Does nothing when no adding is active, so OnAddDirectory and OnRelearnCurrent can call it
// unconditionally.
void DirectoryLearner::Cancel() {
    if (!Flow().Active()) {
        return;
    }
    m_session.EndLearning();
    HideBar();
}

void DirectoryLearner::OnAddDirectory() {
    // A non-empty reason from the session blocks the command before any dialog appears.
    if (const std::string why = m_session.WhyNoLearning(); !why.empty()) {
        Tell(why, MessageIcon::Warning);
        return;
    }
    // The dialog checks typed names against every directory of the database through this
    // predicate.
    AddDirectoryDialog dialog(m_parent,
                              [this](const std::string& name) { return m_session.Database().HasDirectory(name); });
    if (!dialog.RunModal()) {
        return;
    }
    // The adding in progress, if any, is ended only after the user has confirmed a new one, so
    // cancelling the dialog leaves it running.
    Cancel();
    if (!m_session.OpenPageForLearning(dialog.Name(), dialog.Address())) {
        return;
    }
    // The dialog's same-form choice goes into the flow; Preview offers it again, ticked as chosen
    // here.
    Flow().SetTeachFamily(dialog.SameForm());
    ShowBar("Adding " + QuotedName(dialog.Name()) +
            ": fill the form by hand with the profile's values, then press Learn This Form (Ctrl+Shift+T).");
}

// The wording depends on whether the flow replaces an existing entry.
std::string DirectoryLearner::Doing() const {
    const DirectoryLearning& flow = m_session.LearningFlow();
    return flow.Replacing() ? "Learning " + QuotedName(flow.DirectoryName()) + " again"
                            : "Adding " + QuotedName(flow.DirectoryName());
}

void DirectoryLearner::OnRelearnCurrent() {
    // An adding in progress is ended before relearning begins.
    Cancel();
    if (!m_session.BeginRelearning()) {
        return;
    }
    ShowBar(Doing() + ": correct the form on the page if need be, then press Learn This Form (Ctrl+Shift+T).");
    // Relearning starts from the page as it is shown, so the form is read at once instead of
    // waiting for the command.
    OnLearnThisForm();
}

void DirectoryLearner::OnLearnThisForm() {
    if (!Flow().Active()) {
        Tell("Learn This Form reads the form of a directory being added. Choose Directories \xE2\x86\x92 Add "
             "Directory\xE2\x80\xA6 first.");
        return;
    }
    // The form is read only from a fully loaded page; otherwise the user is told to try again
    // later.
    if (m_browser.GetReadyState() != CBrowserCtrl::READYSTATE_COMPLETE) {
        Tell("The page is still loading. Learn This Form reads it once it has loaded.");
        return;
    }
    // Captured now so OnFormRead can tell whether the page changed while the reads were pending.
    const std::string address = m_browser.GetUri();
    // Each StartReading returns a new number and makes earlier numbers stale; the callbacks
    // compare theirs with IsCurrentReading and give up when it is no longer current.
    const unsigned reading = Flow().StartReading({});
    std::weak_ptr<bool> alive = m_alive;
    // The submission page's own source first: the success text is to be
    // something the answer has and this page has not.
    m_driver.GetPageSource([this, alive, address, reading](bool ok, std::string bytes) {
        // A destroyed learner, a newer reading or an ended adding makes this source moot.
        if (alive.expired() || !Flow().IsCurrentReading(reading)) {
            return;
        }
        // A failed source read does not stop learning: the reading restarts with an empty source,
        // and its new number is the one the form callback must match.
        const unsigned current = Flow().StartReading(ok ? std::move(bytes) : std::string());
        // Each learned value is limited to kMaxLearnedValueBytes.
        m_driver.Learn(static_cast<int>(kMaxLearnedValueBytes),
                       [this, alive, address, current](const LearnedForm& form) {
                           // A later reading, or the end of the adding, makes this one moot.
                           if (!alive.expired() && Flow().IsCurrentReading(current)) {
                               OnFormRead(form, address);
                           }
                       });
    });
}

void DirectoryLearner::OnFormRead(const LearnedForm& form, const std::string& address) {
    // True only when the page still has the captured address and is loaded; ReviewForm receives
    // this, so the flow can judge a form read from a page that has since changed.
    const bool unchanged =
        m_browser.GetUri() == address && m_browser.GetReadyState() == CBrowserCtrl::READYSTATE_COMPLETE;
    const DirectoryLearning::FormReview review = Flow().ReviewForm(form, m_session.CurrentProfile(), unchanged);
    // A review either has a problem, told to the user with or without a warning icon, or items to
    // preview; a problem leaves the flow to await another try.
    if (!review.problem.empty()) {
        Tell(review.problem, review.warning ? MessageIcon::Warning : MessageIcon::None);
        return;
    }
    // Declining the preview leaves the bar's previous text in place.
    if (!Preview(review)) {
        return;
    }
    ShowBar(Doing() + ": the form is learned (" + std::to_string(Flow().LearnedItems().size()) +
            " fields). Submit it as usual; on the answer page you confirm its success text.");
}

bool DirectoryLearner::Preview(const DirectoryLearning::FormReview& review) {
    std::vector<ItemRow> rows;
    for (const DirectoryLearning::ProposedItem& proposed : review.items) {
        // Each proposed item keeps its note and its suggested include state.
        rows.push_back(ItemRow{proposed.item, proposed.note, proposed.include});
    }
    DirectoryItemsDialog dialog(m_parent, "Learn This Form", kLearnIntro, rows);
    dialog.OfferSameForm(Flow().TeachesFamily());
    // RefuseItems judges the included items; a non-empty reason keeps the dialog open and shows
    // it.
    if (!dialog.RunModal([&dialog] { return DirectoryLearning::RefuseItems(dialog.IncludedItems()); })) {
        return false;
    }
    // The same-form tick is read from the dialog before Accept, so the choice made in the preview
    // wins over the one from Add Directory.
    Flow().SetTeachFamily(dialog.SameFormCheck().get_active());
    Flow().Accept(dialog.IncludedItems());
    return true;
}

// The session ends an adding when another directory is opened; the bar is hidden only when the
// flow really ended.
void DirectoryLearner::OnDirectoryOpened(const std::string&, const std::string&, const std::string&) {
    // Another directory was chosen: the session ended the adding.
    if (!Flow().Active()) {
        HideBar();
    }
}

void DirectoryLearner::OnLearningAnswer(const std::string& profile, const std::string& directory, bool readable,
                                        const std::string& source, const std::string& contentType,
                                        const std::string& answerAddress) {
    // Answers are ignored unless the form was learned and they belong to the directory being
    // added.
    if (Flow().CurrentStep() != DirectoryLearning::Step::Learned || directory != Flow().DirectoryName()) {
        return;
    }
    // The flow stays at Learned, so submitting the form again brings another answer here.
    if (!readable) {
        Tell("The answer page could not be read. Submit the form again to learn its success text.",
             MessageIcon::Warning);
        return;
    }
    const std::string name = Flow().DirectoryName();
    const std::optional<SuccessTextAnswer> answer =
        AskSuccessText(m_parent, m_messages, name, profile, Flow().ProposeSuccessText(source), source, contentType);
    // A cancelled success text dialog keeps the flow at Learned for another submission.
    if (!answer) {
        ShowBar(Doing() + ": no success text yet. Submit the form again, or press Stop Adding to give up.");
        return;
    }
    // The session saves the directory with the confirmed text and marks it sent only when
    // wentThrough is set; a non-empty result is an error message.
    const std::string error = m_session.SaveLearnedDirectory(answer->text, answer->wentThrough, answerAddress);
    if (!error.empty()) {
        Tell(error, MessageIcon::Error);
        return;
    }
    // The bar is hidden only after a successful save; on error it keeps showing.
    HideBar();
}

} // namespace vantorel
