#pragma once

#include <gtkmm/window.h>

#include <memory>

#include "history/HistoryRecorder.h"
#include "history/EvidenceWindow.h"
#include "history/HistoryWindow.h"
#include "session/SubmissionSession.h"
#include "widgets/Command.h"

namespace vantorel {

// "History": the window of the submission attempts and the sent marks. While
// it is shown, it follows new records.
class HistoryCommands {
public:
    // A row opens its directory through openDirectory.
    HistoryCommands(Gtk::Window& parent, HistoryRecorder& history, const SubmissionSession& session,
                    HistoryWindow::ActivateHandler openDirectory);

    CommandTable Commands();

    // Shows the records again, when the window is shown (records were added
    // outside the recorder's sight, by a listing check).
    void Refresh();

    // The window, once it has been opened.
    HistoryWindow* Window() { return m_window.get(); }
    // The evidence pictures' window, once a row's evidence has been opened.
    EvidenceWindow* Evidence() { return m_evidence.get(); }

private:
    void Open();
    void ShowRows();
    void OpenEvidence(const HistoryRow& row);

    Gtk::Window& m_parent;
    HistoryRecorder& m_history;
    const SubmissionSession& m_session;
    HistoryWindow::ActivateHandler m_openDirectory;
    std::unique_ptr<HistoryWindow> m_window; // made when first opened
    std::unique_ptr<EvidenceWindow> m_evidence; // made when first asked for
};

} // namespace vantorel
