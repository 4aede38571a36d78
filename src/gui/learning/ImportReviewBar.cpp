#include "learning/ImportReviewBar.h"

#include "import/ImportReview.h"
#include "learning/DirectoryLearner.h"
#include "platform/Settings.h"

namespace vantorel {

namespace {

constexpr int kLearnResponse = 1;
constexpr int kKeepResponse = 2;

} // namespace

ImportReviewBar::ImportReviewBar(SubmissionSession& session, DirectoryLearner& learner, UserMessages& messages)
    : m_session(session), m_learner(learner), m_messages(messages) {
    m_text.set_xalign(0);
    m_text.set_line_wrap(true);
    m_text.get_accessible()->set_name("Proposed mapping");
    dynamic_cast<Gtk::Container*>(m_bar.get_content_area())->add(m_text);
    m_bar.add_button("_Learn This Form", kLearnResponse)->get_accessible()->set_name("Learn This Form");
    m_bar.add_button("_Keep This Mapping", kKeepResponse)->get_accessible()->set_name("Keep This Mapping");
    m_bar.set_message_type(Gtk::MESSAGE_WARNING);
    m_bar.get_accessible()->set_name("Needs Review");
    m_bar.signal_response().connect([this](int response) {
        if (response == kLearnResponse) {
            LearnThisForm();
        } else if (response == kKeepResponse) {
            KeepMapping();
        }
    });
    m_text.show();
    m_bar.set_no_show_all(true);
    m_bar.hide();
    m_session.AddObserver(*this);
}

ImportReviewBar::~ImportReviewBar() {
    m_session.RemoveObserver(*this);
}

void ImportReviewBar::Hide() {
    m_bar.hide();
    m_bar.set_no_show_all(true);
}

void ImportReviewBar::OnDirectoryOpened(const std::string&, const std::string& directory, const std::string&) {
    const std::optional<ImportReview> review =
        m_session.Learning() ? std::nullopt
                             : PendingImportReview(m_session.Database(), m_session.Paths().ownDatabase, directory);
    if (!review) {
        Hide();
        return;
    }
    m_directory = directory;
    m_text.set_text(DescribeImportReview(*review));
    m_bar.set_no_show_all(false);
    m_bar.show_all();
}

void ImportReviewBar::LearnThisForm() {
    Hide();
    m_learner.OnRelearnCurrent();
}

void ImportReviewBar::KeepMapping() {
    std::string error;
    if (!EndImportReview(m_session.Paths().ownDatabase, m_directory, error)) {
        m_messages.Show("The review of " + m_directory + " could not be ended: " + error, kApplicationName,
                        MessageIcon::Error);
        return;
    }
    Hide();
}

} // namespace vantorel
