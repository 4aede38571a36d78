#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "learning/DirectoryLearning.h"
#include "learning/LearnedForm.h"
#include "directorydb/OwnDirectoryFile.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/MessageBar.h"

namespace vantorel {

class BrowserPage;
class CBrowserCtrl;
class PageDriver;

// Learns a new directory from one submission done by hand: "Add Directory"
// asks for its name and submission page and opens the page; the user fills the
// form; "Learn This Form" reads the form (in the page driver's own script
// world) and maps its values back to the profile's placeholders; the user
// submits; on the answer page the user confirms a success text, and the
// directory is saved among the user's own (mydirdata.xml) and, when the
// submission went through, marked sent. A bar above the page says what comes
// next while a directory is being added.
//
// It follows the session as an observer: choosing another directory ends the
// adding, and the answer page of the learned form comes from the session.
class DirectoryLearner : public SessionObserver {
public:
    DirectoryLearner(Gtk::Window& parent, SubmissionSession& session, BrowserPage& page, UserMessages& messages);
    ~DirectoryLearner() override;
    DirectoryLearner(const DirectoryLearner&) = delete;
    DirectoryLearner& operator=(const DirectoryLearner&) = delete;

    // The bar above the page, shown while a directory is being added.
    Gtk::InfoBar& Bar() { return m_bar; }

    // The commands.
    void OnAddDirectory();
    void OnLearnThisForm();
    // Learns the form of the directory shown (one of the user's own) again,
    // from the page as it is: its entry is replaced once the answer's
    // success text is confirmed.
    void OnRelearnCurrent();
    void Cancel();

private:
    // SessionObserver
    void OnDirectoryOpened(const std::string& profile, const std::string& directory,
                           const std::string& address) override;
    void OnLearningAnswer(const std::string& profile, const std::string& directory, bool readable,
                          const std::string& source, const std::string& contentType,
                          const std::string& answerAddress) override;

    DirectoryLearning& Flow() { return m_session.LearningFlow(); }
    void ShowBar(const std::string& text);
    void HideBar();
    // "Adding NAME", or for a directory learned again "Learning NAME again".
    std::string Doing() const;
    // The form has been read from the page shown at address.
    void OnFormRead(const LearnedForm& form, const std::string& address);
    // Shows what was learned; true when the user accepted it.
    bool Preview(const DirectoryLearning::FormReview& review);
    void Tell(const std::string& text, MessageIcon icon = MessageIcon::None);

    Gtk::Window& m_parent;
    SubmissionSession& m_session;
    PageDriver& m_driver;
    CBrowserCtrl& m_browser;
    UserMessages& m_messages;
    MessageBar m_bar;
    // Answers that arrive after the learner is gone find this false.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
