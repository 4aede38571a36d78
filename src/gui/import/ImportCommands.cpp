/*
 * Runs the import of a list of directory addresses into the user's own directories. Run asks for a
 * file or for pasted text, and ImportFile reads a file. ImportList checks the list, prepares the
 * known directories and families, then runs DirectoryImport under a modal progress dialog whose
 * worker reports each decided address. When the dialog closes, the session is told if anything was
 * added. The results go to a new results window that replaces the last one, with the list's
 * problems and the setup's warnings as notes.
 */
#include "import/ImportCommands.h"

#include "import/DirectoryImport.h"
#include "import/DirectoryList.h"
#include "platform/DataFolder.h"
#include "widgets/WorkerDialog.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

namespace vantorel {
namespace {

// The file chooser's answer that asks for a pasted list instead.
constexpr int kPasteResponse = 1;

// The progress of an import: the addresses decided of those listed. Cancel
// stops the run, which keeps (and has written) what it had decided.
class ImportProgressDialog : public WorkerDialog {
public:
    // The work lambda refers to ImportList's run and results. The dialog lives in an inner block
    // of ImportList, so the dialog, and the StopWork call in its destructor, end before those do.
    ImportProgressDialog(Gtk::Window& parent, DirectoryImport& run, std::size_t total,
                         std::vector<ImportResult>& results)
        : WorkerDialog(parent, "Import Directories", "Fetching the directories of the list", "the import",
                       [&run, &results](WorkerThread& worker) {
                           // Only the done and total counts reach the bar, for example 3 of 10
                           // addresses decided.
                           run.SetProgress([&worker](std::size_t, const ImportResult&, std::size_t done,
                                                     std::size_t count) { worker.Report(done, count); });
                           // results is set only when Run returns, so it stays empty if the work
                           // never got that far.
                           results = run.Run();
                       }) {
        ProgressBar().set_name("import-progress");
        SetProgressText([](std::uint64_t done, std::uint64_t count) {
            return std::to_string(done) + " of " + std::to_string(count) + " addresses";
        });
        SetStoppingText("Stopping: what is decided is kept…");
        SetCancelHandler([&run] { run.Cancel(); });
        // Shows 0 of total before the first report arrives.
        ShowProgress(0, total);
    }
    ~ImportProgressDialog() override { StopWork(); }
};

// True when a result is Added or NeedsReview, the outcomes that lead ImportList to tell the
// session that its own directories changed.
bool AddedAny(const std::vector<ImportResult>& results) {
    for (const ImportResult& result : results) {
        if (result.outcome == ImportOutcome::Added || result.outcome == ImportOutcome::NeedsReview) {
            return true;
        }
    }
    return false;
}

} // namespace

ImportCommands::ImportCommands(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages,
                               ImportResultsWindow::ActivateHandler openDirectory)
    : m_parent(parent), m_session(session), m_messages(messages), m_openDirectory(std::move(openDirectory)) {}

CommandTable ImportCommands::Commands() {
    return {{"_Directories", "_Import Directories…", "<Control><Shift>i", true, [this] { Run(); }}};
}

void ImportCommands::Run() {
    Gtk::FileChooserDialog chooser(m_parent, "Import Directories", Gtk::FILE_CHOOSER_ACTION_OPEN);
    chooser.add_button("_Paste a List…", kPasteResponse);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button("_Import", Gtk::RESPONSE_ACCEPT);
    auto lists = Gtk::FileFilter::create();
    lists->set_name("Lists of addresses (text, CSV)");
    lists->add_mime_type("text/plain");
    lists->add_mime_type("text/csv");
    lists->add_pattern("*.txt");
    lists->add_pattern("*.csv");
    chooser.add_filter(lists);
    auto all = Gtk::FileFilter::create();
    all->set_name("All files");
    all->add_pattern("*");
    chooser.add_filter(all);
    const int response = chooser.run();
    // The name is read before hide. Only Import with a file chosen, or Paste, leads on; Cancel,
    // closing, or Import with no file does nothing.
    const std::string file = chooser.get_filename();
    chooser.hide();
    if (response == Gtk::RESPONSE_ACCEPT && !file.empty()) {
        ImportFile(file);
    } else if (response == kPasteResponse) {
        const std::optional<std::string> text = AskForText();
        if (text) {
            ImportList(ParseDirectoryList(*text), "The pasted text");
        }
    }
}

std::optional<std::string> ImportCommands::AskForText() {
    Gtk::Dialog dialog("Paste a List of Directories", m_parent, true);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Import", Gtk::RESPONSE_OK);
    dialog.set_default_size(560, 360);
    Gtk::Label intro("One address a line (lines starting with # are left out), or CSV with a url column:");
    intro.set_xalign(0);
    Gtk::ScrolledWindow scroller;
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    Gtk::TextView text;
    text.set_name("pasted-list");
    text.get_accessible()->set_name("List of addresses");
    text.set_monospace(true);
    scroller.add(text);
    Gtk::Box& content = *dialog.get_content_area();
    content.set_spacing(6);
    content.pack_start(intro, Gtk::PACK_SHRINK);
    content.pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
    dialog.show_all_children();
    text.grab_focus();
    // Any answer but Import, including closing the window, means no list.
    if (dialog.run() != Gtk::RESPONSE_OK) {
        return std::nullopt;
    }
    return text.get_buffer()->get_text().raw();
}

void ImportCommands::Tell(const std::string& text, const std::string& detail) {
    m_messages.ShowDetailed(text, detail, "Import Directories", MessageIcon::Error);
}

void ImportCommands::ImportFile(const std::string& file) {
    DirectoryList list;
    std::string error;
    if (!ReadDirectoryListFile(file, list, error)) {
        Tell("The list of directories cannot be read", error);
        return;
    }
    ImportList(std::move(list), file);
}

void ImportCommands::ImportList(DirectoryList list, const std::string& source) {
    // An empty list is refused before the user's own directories are read.
    if (list.addresses.empty()) {
        Tell("The list holds no address", source + ": one address a line, or a CSV file with a url column.");
        return;
    }
    std::string error;
    ImportSetup setup;
    // PrepareImport fills setup with the known directories, the families and warnings; when it
    // fails, nothing is imported.
    if (!PrepareImport(m_session.Paths().database, m_session.Paths().ownDatabase, m_session.Paths().families, setup, error)) {
        Tell("Your own directories cannot be read, so nothing can be added to them", error);
        return;
    }
    std::vector<std::string> notes = list.problems;
    notes.insert(notes.end(), setup.warnings.begin(), setup.warnings.end());

    // The count is taken before the addresses are moved into the run.
    const std::size_t total = list.addresses.size();
    DirectoryImport run(std::move(list.addresses), std::move(setup.known), setup.families);
    run.SetWriter(OwnDirectoryWriter(m_session.Paths().ownDatabase));
    std::vector<ImportResult> results;
    {
        ImportProgressDialog dialog(m_parent, run, total, results);
        dialog.RunWork();
    }
    // The run writes as it goes: whatever it added, even when cancelled, is in the file.
    if (AddedAny(results)) {
        m_session.OnOwnDirectoriesChanged(m_session.CurrentDirectory());
    }
    if (results.empty()) {
        return; // cancelled before it started, or stopped on an error the dialog told
    }
    // Assigning a new window destroys the previous import's results window.
    m_results = std::make_unique<ImportResultsWindow>(m_parent, m_session.Paths().folder, std::move(results), notes,
                                                      m_openDirectory);
    m_results->present();
}

} // namespace vantorel
