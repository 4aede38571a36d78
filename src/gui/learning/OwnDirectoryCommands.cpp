/*
 * Implements Edit and Remove Own Directory and the notice about names that the database shares
 * with the user's own file. Both commands first resolve the list selection to a directory of the
 * user's own file, then change that file and call OnOwnDirectoriesChanged so the session picks up
 * the change. Edit runs the items dialog with a refusal that checks name, address and success text
 * before the file is written.
 */
#include "learning/OwnDirectoryCommands.h"

#include <gtkmm/messagedialog.h>

#include <optional>

#include "automation/DirectoryListEntry.h"
#include "directorydb/OwnDirectoryFile.h"
#include "learning/DirectoryItemsDialog.h"
#include "learning/RunUntilAccepted.h"
#include "platform/Settings.h"

namespace vantorel {

namespace {

// The selected entry's directory when the user's own file holds one of that
// name (also when an update brought the name into the database, which then
// answers for it in the list); the user is told why not otherwise.
std::optional<std::string> SelectedOwnDirectory(SubmissionSession& session, UserMessages& messages,
                                                int selectedEntry) {
    const std::vector<std::string>& entries = session.DirectoryEntries();
    // A negative index, such as -1 for no selection, and an index past the end are both refused
    // here.
    if (selectedEntry < 0 || static_cast<std::size_t>(selectedEntry) >= entries.size()) {
        messages.Show("Select one of your own directories in the list first.", kApplicationName, MessageIcon::None);
        return std::nullopt;
    }
    // The list holds entry texts; DirectoryNameOfEntry turns the selected one into the directory
    // name.
    const std::string name = DirectoryNameOfEntry(entries[static_cast<std::size_t>(selectedEntry)]);
    // Only names held by the user's own file can be edited or removed; database directories are
    // refused with a message.
    if (!session.Database().HasOwnDirectory(name)) {
        messages.Show(QuotedName(name) +
                          " comes from the directory database, not from your own directories, so it cannot be "
                          "changed here.",
                      kApplicationName, MessageIcon::None);
        return std::nullopt;
    }
    return name;
}

// Checks name, then submission page, then success text, and returns the first failure prefixed by
// its field, so the dialog shows one reason at a time.
std::string Refusal(SubmissionSession& session, const std::string& oldName, const DirectoryItemsDialog& dialog) {
    const std::string name = dialog.Name();
    // The name counts as taken only when it changed: keeping "A" as "A" passes, while renaming "A"
    // to an existing "B" is refused.
    std::string reason = RefuseDirectoryName(name, name != oldName && session.Database().HasDirectory(name));
    if (!reason.empty()) {
        return "Name: " + reason;
    }
    reason = RefuseSubmissionAddress(dialog.Address());
    if (!reason.empty()) {
        return "Submission page: " + reason;
    }
    if (dialog.SuccessText().empty()) {
        return "Success text: it is empty, and without one no answer page can be checked.";
    }
    return {};
}

} // namespace

void EditOwnDirectory(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages, int selectedEntry) {
    const std::optional<std::string> name = SelectedOwnDirectory(session, messages, selectedEntry);
    if (!name) {
        return;
    }
    const std::optional<OwnDirectory> directory = ReadOwnDirectory(session.Database().OwnModel(), *name);
    if (!directory) {
        return;
    }
    // Existing items start with no note and all included.
    std::vector<ItemRow> rows;
    for (const OwnDirectoryItem& item : directory->items) {
        rows.push_back(ItemRow{item, "", true});
    }
    DirectoryItemsDialog dialog(parent, "Edit Own Directory",
                                 "Edit the directory, its form fields and their values. Placeholders such as #url# "
                                 "and #fname# take the profile's values when the form is filled.",
                                 rows, &*directory);
    // The refusal reads the dialog's current fields on each OK, with the old name for the
    // duplicate check.
    if (!dialog.RunModal([&] { return Refusal(session, *name, dialog); })) {
        return;
    }
    // The dialog's edited fields and only the included items make up the new entry.
    const OwnDirectory edited{dialog.Name(), dialog.Address(), dialog.SuccessText(), dialog.IncludedItems()};
    std::string error;
    // The old name is given so the entry it names is replaced, also when the name changed.
    if (!PutOwnDirectoryInFile(session.Paths().ownDatabase, edited, &*name, error)) {
        messages.Show("The directory could not be saved. " + error, kApplicationName, MessageIcon::Error);
        return;
    }
    // The session gets the edited name; removal passes an empty one.
    session.OnOwnDirectoriesChanged(edited.name);
}

void RemoveOwnDirectory(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages, int selectedEntry) {
    const std::optional<std::string> name = SelectedOwnDirectory(session, messages, selectedEntry);
    if (!name) {
        return;
    }
    Gtk::MessageDialog question(parent, "Remove " + QuotedName(*name) + " from your own directories?", false,
                                Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    question.set_title("Remove Own Directory");
    question.set_secondary_text("Its sent marks are kept, and come back if a directory of this name is added again.");
    question.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    question.add_button("_Remove", Gtk::RESPONSE_OK);
    // Cancel is the default response, so pressing Enter does not remove anything.
    question.set_default_response(Gtk::RESPONSE_CANCEL);
    const int answer = question.run();
    // Hidden before the file is changed, so an error message is not shown behind the question.
    question.hide();
    if (answer != Gtk::RESPONSE_OK) {
        return;
    }
    std::string error;
    if (!RemoveOwnDirectoryFromFile(session.Paths().ownDatabase, *name, error)) {
        messages.Show("The directory could not be removed. " + error, kApplicationName, MessageIcon::Error);
        return;
    }
    // An empty name is passed since no directory of this name remains.
    session.OnOwnDirectoriesChanged("");
}

void TellOwnNamesInDatabase(UserMessages& messages, const std::vector<std::string>& names) {
    // No message at all when no names are given.
    if (names.empty()) {
        return;
    }
    std::string quoted;
    for (const std::string& name : names) {
        // Names are joined with ", ", e.g. two names become "A", "B" as QuotedName renders them.
        quoted += (quoted.empty() ? "" : ", ") + QuotedName(name);
    }
    // Picks singular or plural wording for one name or several.
    const bool one = names.size() == 1;
    messages.Show(std::string("The updated directory database now has ") +
                      (one ? "a directory named " : "directories named ") + quoted + ", as your own directories do. " +
                      (one ? "It is" : "Each is") +
                      " listed once, as the database has it. Your own entry stays in mydirdata.xml: Edit Own Directory "
                      "and Remove Own Directory still reach it there.",
                  kApplicationName, MessageIcon::Information);
}

} // namespace vantorel
