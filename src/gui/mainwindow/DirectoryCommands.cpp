/*
 * Connects the directory list to the submission session and the report. The constructor builds the
 * row menu, whose actions select, open in the web browser, copy the address, mark or unmark by
 * hand, and skip or unskip a row. It also gives the list the callbacks behind each row's menu and
 * tooltip (host, skip flag, status). Commands adds Next Unsent and Find to the Directories menu,
 * and both go on from the entry WorkingEntry picks. A row's submission address leaves the program
 * only when it is a web address.
 */
#include "mainwindow/DirectoryCommands.h"

#include "automation/DirectoryListEntry.h"
#include "platform/AddressText.h"
#include "platform/GLibPointers.h"
#include "platform/Settings.h"

#include <gtkmm/clipboard.h>

namespace vantorel {

DirectoryCommands::DirectoryCommands(Gtk::Window& parent, SubmissionSession& session, DirectoryListBox& list,
                                     UserMessages& messages, ReportCommands& report)
    : m_parent(parent), m_session(session), m_list(list), m_messages(messages), m_report(report),
      m_rowMenu(DirectoryRowMenu::Commands{
          [this](int row) { m_list.SelectAsUser(row); },
          [this](int row) { OpenInWebBrowser(row); },
          [this](int row) { CopySubmissionAddress(row); },
          [this](int row) { m_session.MarkSentByHand(row, m_list.Selected()); },
          [this](int row) { m_session.UnmarkByHand(row, m_list.Selected()); },
          [this](int row) { m_session.SetSkipped(row, true, m_list.Selected()); },
          [this](int row) { m_session.SetSkipped(row, false, m_list.Selected()); },
      }) {
    // A right click, the Menu key or Shift+F10 on a row all end in ShowRowMenu.
    m_list.SetRowMenuHandler([this](int row, const GdkEvent* event) { ShowRowMenu(row, event); });
    m_list.SetHostSource([this](int row) { return WebAddressHost(m_session.SubmissionAddress(row)); });
    m_list.SetSkippedSource([this](int row) { return m_session.IsSkipped(row); });
    m_list.SetStatusSource([this](int row) { return m_report.StatusOfEntry(row); });
}

CommandTable DirectoryCommands::Commands() {
    return {
        {"_Directories", "_Next Unsent Directory", "<Control>Page_Down", true,
         [this] {
             // When the report gives no order, the session gets a null pointer rather than an
             // empty order.
             const std::optional<std::vector<std::size_t>> order = m_report.UnsentOrder();
             m_session.OpenNextUnsent(WorkingEntry(), order ? &*order : nullptr);
         }},
        {"_Directories", "_Find…", "<Control>f", true, [this] { m_list.StartFind(); }},
    };
}

int DirectoryCommands::WorkingEntry() const {
    if (!m_list.FindMovedSelection()) {
        return m_list.Selected();
    }
    // A find moved the selection without opening anything: the directory
    // being worked on is still the one opened last.
    const std::string& current = m_session.CurrentDirectory();
    // Example: a find moved the selection to row 7 while row 3's directory is open, so the result
    // is 3; with no current directory, or none found among the entries, it is -1.
    const std::optional<std::size_t> entry =
        current.empty() ? std::nullopt : FindDirectoryEntry(m_session.DirectoryEntries(), current);
    return entry ? static_cast<int>(*entry) : -1;
}

void DirectoryCommands::ShowRowMenu(int row, const GdkEvent* event) {
    const std::vector<std::string>& entries = m_session.DirectoryEntries();
    // A row past the session's entries gets no menu, so entries[row] below stays in range.
    if (row < 0 || static_cast<std::size_t>(row) >= entries.size()) {
        return;
    }
    const bool sent = EntryShowsSent(entries[static_cast<std::size_t>(row)]);
    m_rowMenu.PopupFor(m_list, row, event, m_session.CanMarkByHand(), sent, m_session.IsSkipped(row),
                       IsWebAddress(m_session.SubmissionAddress(row)));
}

void DirectoryCommands::OpenInWebBrowser(int row) {
    const std::string address = m_session.SubmissionAddress(row);
    // Only web addresses go to the desktop: a database entry must not start
    // whatever program handles some other scheme.
    if (!IsWebAddress(address)) {
        return;
    }
    GError* rawError = nullptr;
    // On failure GErrorPtr takes ownership of the error so it is freed; a null error still gives a
    // message.
    if (!gtk_show_uri_on_window(m_parent.gobj(), address.c_str(), GDK_CURRENT_TIME, &rawError)) {
        const GErrorPtr error(rawError);
        const std::string reason = error ? error->message : "unknown error";
        m_messages.Show("The web browser could not be started: " + reason, kApplicationName, MessageIcon::Error);
    }
}

void DirectoryCommands::CopySubmissionAddress(int row) {
    const std::string address = m_session.SubmissionAddress(row);
    // Any other address leaves the clipboard as it was, by the same rule as OpenInWebBrowser.
    if (IsWebAddress(address)) {
        Gtk::Clipboard::get()->set_text(address);
    }
}

} // namespace vantorel
