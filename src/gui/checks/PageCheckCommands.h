#pragma once

#include <gtkmm/window.h>

#include <memory>

#include "checks/PageCheckResultsWindow.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// "Check Submission Pages…", and its results window while it is kept.
class PageCheckCommands {
public:
    // A result row opens its directory through openDirectory.
    PageCheckCommands(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages,
                      PageCheckResultsWindow::ActivateHandler openDirectory);

    CommandTable Commands();

    // The last check's results window, while it is kept.
    PageCheckResultsWindow* Results() { return m_results.get(); }

private:
    Gtk::Window& m_parent;
    const SubmissionSession& m_session;
    UserMessages& m_messages;
    PageCheckResultsWindow::ActivateHandler m_openDirectory;
    std::unique_ptr<PageCheckResultsWindow> m_results;
};

} // namespace vantorel
