#pragma once

#include <string>

#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/MessageBar.h"

namespace vantorel {

class DirectoryLearner;

// The bar above the page of a directory imported as "needs review": opened
// while its entry carries the review mark, it shows the proposed mapping and
// the import's doubts, and offers Learn This Form (the form as the page shows
// it, corrected by the user, is learned and replaces the entry) or Keep This
// Mapping. Either ends the review, so the bar does not come back.
class ImportReviewBar : public SessionObserver {
public:
    ImportReviewBar(SubmissionSession& session, DirectoryLearner& learner, UserMessages& messages);
    ~ImportReviewBar() override;
    ImportReviewBar(const ImportReviewBar&) = delete;
    ImportReviewBar& operator=(const ImportReviewBar&) = delete;

    Gtk::InfoBar& Bar() { return m_bar; }
    const Gtk::Label& Text() const { return m_bar.Text(); }
    bool Showing() const { return m_bar.get_visible(); }

    // The bar's buttons.
    void LearnThisForm();
    void KeepMapping();

private:
    // SessionObserver
    void OnDirectoryOpened(const std::string& profile, const std::string& directory,
                           const std::string& address) override;

    SubmissionSession& m_session;
    DirectoryLearner& m_learner;
    UserMessages& m_messages;
    std::string m_directory;
    MessageBar m_bar;
};

} // namespace vantorel
