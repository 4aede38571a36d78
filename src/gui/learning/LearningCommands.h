#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <functional>

#include "learning/DirectoryLearner.h"
#include "learning/ImportReviewBar.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

class BrowserPage;

// The user's own directories: Add Directory and Learn This Form (the learner
// and its bar), the review bar of a directory imported as "needs review",
// Edit and Remove Own Directory.
class LearningCommands {
public:
    // selectedEntry gives the list's selection, which Edit and Remove act on.
    LearningCommands(Gtk::Window& parent, SubmissionSession& session, BrowserPage& page, UserMessages& messages,
                     std::function<int()> selectedEntry);

    CommandTable Commands();

    DirectoryLearner& Learner() { return m_learner; }
    ImportReviewBar& Review() { return m_review; }
    // The learner's bar and the review bar, for above the page; each shows
    // only when it has something to say.
    Gtk::Box& Bars() { return m_bars; }

private:
    Gtk::Window& m_parent;
    SubmissionSession& m_session;
    UserMessages& m_messages;
    std::function<int()> m_selectedEntry;
    DirectoryLearner m_learner;
    ImportReviewBar m_review;
    Gtk::Box m_bars{Gtk::ORIENTATION_VERTICAL};
};

} // namespace vantorel
