#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "import/DirectoryList.h"
#include "import/ImportResultsWindow.h"
#include "platform/UserMessages.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// "Import Directories…": a list of directory addresses, from a text or CSV
// file or pasted, added to the user's own directories; and its results window while it
// is kept.
class ImportCommands {
public:
    // A result row opens its directory through openDirectory.
    ImportCommands(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages,
                   ImportResultsWindow::ActivateHandler openDirectory);

    CommandTable Commands();

    // Imports the list in this file: the progress dialog while the addresses
    // are fetched, then the results window. A file that cannot be read, or
    // user's own directories that cannot be, are told in a message box and
    // change nothing. A cancelled run keeps and shows what it had decided.
    void ImportFile(const std::string& file);

    // The last import's results window, while it is kept.
    ImportResultsWindow* Results() { return m_results.get(); }

    // The same for a list already read; source names it in messages.
    void ImportList(DirectoryList list, const std::string& source);

private:
    // Asks for the list's file, or for pasted text, and imports it.
    void Run();
    // The pasted list; nothing when the user cancelled.
    std::optional<std::string> AskForText();
    void Tell(const std::string& text, const std::string& detail);

    Gtk::Window& m_parent;
    SubmissionSession& m_session;
    UserMessages& m_messages;
    ImportResultsWindow::ActivateHandler m_openDirectory;
    std::unique_ptr<ImportResultsWindow> m_results;
};

} // namespace vantorel
