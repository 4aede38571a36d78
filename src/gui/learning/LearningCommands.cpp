/*
 * Owns the learner and the review bar, stacks their two bars in one vertical box, and lists the
 * Directories menu commands with their shortcuts. m_review holds a reference to m_learner, so
 * m_learner must stay declared, and thus constructed, before it.
 */
#include "learning/LearningCommands.h"

#include "learning/OwnDirectoryCommands.h"

namespace vantorel {

LearningCommands::LearningCommands(Gtk::Window& parent, SubmissionSession& session, BrowserPage& page,
                                   UserMessages& messages, std::function<int()> selectedEntry)
    : m_parent(parent), m_session(session), m_messages(messages), m_selectedEntry(std::move(selectedEntry)),
      m_learner(parent, session, page, messages), m_review(session, m_learner, messages) {
    // PACK_SHRINK keeps each bar at its natural height; a hidden bar takes no space.
    m_bars.pack_start(m_learner.Bar(), Gtk::PACK_SHRINK);
    m_bars.pack_start(m_review.Bar(), Gtk::PACK_SHRINK);
}

// Edit and Remove call selectedEntry each time they run, so they act on the list's selection at
// that moment.
CommandTable LearningCommands::Commands() {
    return {
        {"_Directories", "_Add Directory…", "<Control><Shift>a", true, [this] { m_learner.OnAddDirectory(); }},
        {"_Directories", "Learn _This Form", "<Control><Shift>t", true,
         [this] {
             // While the review bar shows, the command is its button.
             if (m_review.Showing()) {
                 m_review.LearnThisForm();
             } else {
                 m_learner.OnLearnThisForm();
             }
         }},
        {"_Directories", "_Edit Own Directory…", "<Control><Shift>e", true,
         [this] { EditOwnDirectory(m_parent, m_session, m_messages, m_selectedEntry()); }},
        {"_Directories", "_Remove Own Directory", "<Control><Shift>Delete", true,
         [this] { RemoveOwnDirectory(m_parent, m_session, m_messages, m_selectedEntry()); }},
    };
}

} // namespace vantorel
