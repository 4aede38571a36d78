/*
 * Shows a warning bar whenever the session opens a directory whose imported entry still awaits
 * review, and ends that review either by relearning the form through the learner or by clearing
 * the review mark in the user's own database file. It observes the session for its lifetime and
 * remembers the directory it last showed the bar for, which Keep This Mapping acts on.
 */
#include "learning/ImportReviewBar.h"

#include "import/ImportReview.h"
#include "learning/DirectoryLearner.h"
#include "platform/Settings.h"

namespace vantorel {

ImportReviewBar::ImportReviewBar(SubmissionSession& session, DirectoryLearner& learner, UserMessages& messages)
    : m_session(session), m_learner(learner), m_messages(messages),
      m_bar("Needs Review", "Proposed mapping", Gtk::MESSAGE_WARNING,
            {{"_Learn This Form", "Learn This Form", [this] { LearnThisForm(); }},
             {"_Keep This Mapping", "Keep This Mapping", [this] { KeepMapping(); }}}) {
    // The observer is removed again in the destructor.
    m_session.AddObserver(*this);
}

ImportReviewBar::~ImportReviewBar() {
    m_session.RemoveObserver(*this);
}

void ImportReviewBar::OnDirectoryOpened(const std::string&, const std::string& directory, const std::string&) {
    // No review bar while a directory is being learned; otherwise PendingImportReview gives
    // nothing for directories without a pending review, and the bar is hidden.
    const std::optional<ImportReview> review =
        m_session.Learning() ? std::nullopt
                             : PendingImportReview(m_session.Database(), m_session.Paths().ownDatabase, directory);
    if (!review) {
        m_bar.Hide();
        return;
    }
    // Remembered for KeepMapping, which runs later from the bar's button.
    m_directory = directory;
    m_bar.Show(DescribeImportReview(*review));
}

void ImportReviewBar::LearnThisForm() {
    // Hidden first; relearning replaces the entry only once its success text is confirmed.
    m_bar.Hide();
    m_learner.OnRelearnCurrent();
}

void ImportReviewBar::KeepMapping() {
    std::string error;
    // On failure the bar stays shown, so the user can try again.
    if (!EndImportReview(m_session.Paths().ownDatabase, m_directory, error)) {
        m_messages.Show("The review of " + m_directory + " could not be ended: " + error, kApplicationName,
                        MessageIcon::Error);
        return;
    }
    m_bar.Hide();
}

} // namespace vantorel
