#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "listings/ListingCheckCommand.h"
#include "listings/ListingResultsWindow.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// "Check Listings…" for the current profile, and its results window.
class ListingCommands {
public:
    // A result row opens its directory through openDirectory; recorded is
    // called after a check that may have added history records.
    ListingCommands(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages,
                    ListingCheckFiles files, ListingResultsWindow::ActivateHandler openDirectory,
                    std::function<void()> recorded);

    CommandTable Commands();

    // The last check's results window, while there is one.
    ListingResultsWindow* Results() { return m_results.get(); }

private:
    void Run();

    Gtk::Window& m_parent;
    const SubmissionSession& m_session;
    UserMessages& m_messages;
    ListingCheckFiles m_files;
    ListingResultsWindow::ActivateHandler m_openDirectory;
    std::function<void()> m_recorded;
    std::unique_ptr<ListingResultsWindow> m_results;
};

} // namespace vantorel
