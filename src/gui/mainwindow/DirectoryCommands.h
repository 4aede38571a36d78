#pragma once

#include <gtkmm/window.h>

#include "mainwindow/DirectoryListBox.h"
#include "mainwindow/DirectoryRowMenu.h"
#include "platform/UserMessages.h"
#include "report/ReportCommands.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// The commands on the directory list: Next Unsent (in the order report gives),
// Find, and the row menu (open here, open in the web browser, copy the
// address, mark by hand). The rows' tooltips tell report's statuses.
class DirectoryCommands {
public:
    DirectoryCommands(Gtk::Window& parent, SubmissionSession& session, DirectoryListBox& list,
                      UserMessages& messages, ReportCommands& report);

    CommandTable Commands();

    // The entry of the directory being worked on, for the commands that go on
    // from it: the list's selection, unless a find moved it there and nothing
    // opened it, when it is the current directory's entry (-1: none).
    int WorkingEntry() const;

    DirectoryRowMenu& RowMenu() { return m_rowMenu; }

private:
    void ShowRowMenu(int row, const GdkEvent* event);
    void OpenInWebBrowser(int row);
    void CopySubmissionAddress(int row);

    Gtk::Window& m_parent;
    SubmissionSession& m_session;
    DirectoryListBox& m_list;
    UserMessages& m_messages;
    ReportCommands& m_report;
    DirectoryRowMenu m_rowMenu;
};

} // namespace vantorel
