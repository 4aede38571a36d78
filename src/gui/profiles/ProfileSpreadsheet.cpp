/*
 * Carries out the import and export of the session's profiles as CSV files. Import chooses a file,
 * reads its bytes and parses them. It stops on any bad row, or on variants or custom fields that
 * profiles.ini cannot save, and asks what to do about names already present. Only then does it
 * apply the rows inside SubmissionSession::EditProfiles and report the counts. Export formats the
 * list, writes it with WriteExportFile and warns about variants the file cannot tell apart. Both
 * name profiles in their messages through NameList.
 */
#include "profiles/ProfileSpreadsheet.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ReplacementFile.h"
#include "spreadsheet/ProfilesCsv.h"

namespace vantorel {

namespace {

constexpr char kImportTitle[] = "Import Profiles";
constexpr char kExportTitle[] = "Export Profiles";

// The names of a list, for a message: "a", "b" and "c"; at most ten, then how many more.
std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    // Twelve names give the first ten, each quoted and separated by commas, then " and 2 more".
    constexpr std::size_t kMost = 10;
    for (std::size_t i = 0; i < names.size() && i < kMost; ++i) {
        text += (i == 0 ? "" : ", ") + std::string("\u201c") + names[i] + "\u201d";
    }
    if (names.size() > kMost) {
        text += " and " + std::to_string(names.size() - kMost) + " more";
    }
    return text;
}

// Returns the chosen path, or nullopt when the chooser ends any other way than with its accept
// button. Saving also asks before overwriting and suggests profiles.csv.
std::optional<std::string> ChooseFile(Gtk::Window& parent, const char* title, Gtk::FileChooserAction action) {
    Gtk::FileChooserDialog chooser(parent, title, action);
    chooser.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    chooser.add_button(action == Gtk::FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open", Gtk::RESPONSE_ACCEPT);
    chooser.set_default_response(Gtk::RESPONSE_ACCEPT);
    auto csv = Gtk::FileFilter::create();
    csv->set_name("CSV files");
    csv->add_pattern("*.csv");
    csv->add_pattern("*.CSV");
    chooser.add_filter(csv);
    auto all = Gtk::FileFilter::create();
    all->set_name("All files");
    all->add_pattern("*");
    chooser.add_filter(all);
    if (action == Gtk::FILE_CHOOSER_ACTION_SAVE) {
        chooser.set_do_overwrite_confirmation(true);
        chooser.set_current_name("profiles.csv");
    }
    // An empty filename, as for a location with no local path, counts as cancelled.
    if (chooser.run() != Gtk::RESPONSE_ACCEPT || chooser.get_filename().empty()) {
        return std::nullopt;
    }
    return chooser.get_filename();
}

// What to do with the file's profiles whose names are there already.
enum class ClashAnswer { Update, Skip, Cancel };

ClashAnswer AskAboutClashes(Gtk::Window& parent, const std::vector<std::string>& names) {
    // One clash names the profile; three give "3 profiles of the file are already there: "
    // followed by the names.
    const std::string text = names.size() == 1 ? "The profile " + NameList(names) + " is already there."
                                               : std::to_string(names.size()) + " profiles of the file are already "
                                                                                "there: " + NameList(names) + ".";
    Gtk::MessageDialog question(parent, text, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    question.set_title(kImportTitle);
    question.set_secondary_text("Update them from the file? Only the file's columns change them; their sent marks, "
                                "skip lists and other custom fields stay. Or leave them as they are and import the "
                                "others.");
    question.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    question.add_button("_Leave Them", Gtk::RESPONSE_REJECT);
    question.add_button("_Update Them", Gtk::RESPONSE_ACCEPT);
    // Cancel is the default, so Enter imports nothing.
    question.set_default_response(Gtk::RESPONSE_CANCEL);
    const int answer = question.run();
    question.hide();
    // Every response other than the two named ones, Esc and the close box included, counts as
    // Cancel.
    return answer == Gtk::RESPONSE_ACCEPT   ? ClashAnswer::Update
           : answer == Gtk::RESPONSE_REJECT ? ClashAnswer::Skip
                                            : ClashAnswer::Cancel;
}

} // namespace

void ImportProfilesFromFile(Gtk::Window& parent, SubmissionSession& session, UserMessages& messages,
                            const std::function<int()>& workingEntry) {
    const std::optional<std::string> file = ChooseFile(parent, kImportTitle, Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (!file) {
        return;
    }
    std::string bytes;
    int readError = 0;
    // On failure readError holds an errno value, shown as text through the generic error category.
    if (!ReadFileBytes(*file, bytes, readError)) {
        messages.ShowDetailed("Nothing was imported: the file could not be read.",
                              *file + ": " + std::generic_category().message(readError), kImportTitle,
                              MessageIcon::Error);
        return;
    }
    const ProfilesCsv csv = ParseProfilesCsv(bytes);
    // Any bad row ends the import before the session's list is touched.
    if (!csv.problems.empty()) {
        messages.ShowDetailed("Nothing was imported: " + std::to_string(csv.problems.size()) +
                                  (csv.problems.size() == 1 ? " row of the file is" : " rows of the file are") +
                                  " not right.",
                              CsvProblemsText(csv.problems), kImportTitle, MessageIcon::Error);
        return;
    }
    // A file that could not be read at start is never written: the import's
    // variants and custom fields would be lost, so nothing is imported.
    if (!session.ProfilesIniWritable() && CsvHoldsExtras(csv)) {
        messages.ShowDetailed("Nothing was imported: the file has variants or custom fields, and profiles.ini "
                              "could not be read when Vantorel started, so they could not be saved.",
                              "Mend or move profiles.ini, start Vantorel again, then import the file.", kImportTitle,
                              MessageIcon::Error);
        return;
    }
    bool replace = false;
    // Clashes are checked against the list before any edit; with none there is no question and
    // replace stays false.
    const std::vector<std::string> there = ProfilesAlreadyThere(csv, session.Profiles());
    if (!there.empty()) {
        const ClashAnswer answer = AskAboutClashes(parent, there);
        if (answer == ClashAnswer::Cancel) {
            return;
        }
        // Only Update sets replace; Leave Them keeps it false, as when nothing clashes.
        replace = answer == ClashAnswer::Update;
    }
    ProfilesImportOutcome outcome;
    // The rows are applied within EditProfiles, which is given workingEntry; outcome is filled by
    // reference from inside the callback.
    session.EditProfiles([&](CProfileList& profiles) { outcome = ApplyProfilesCsv(csv, profiles, replace); },
                         workingEntry);
    std::string detail;
    // The detail stays empty when no profile was skipped.
    if (!outcome.skipped.empty()) {
        detail = "Left as they were: " + NameList(outcome.skipped) + ".";
    }
    messages.ShowDetailed("Profiles imported: " + ImportCountsText(outcome) + ".", detail, kImportTitle,
                          MessageIcon::Information);
}

void ExportProfilesToFile(Gtk::Window& parent, const SubmissionSession& session, UserMessages& messages) {
    const std::optional<std::string> file = ChooseFile(parent, kExportTitle, Gtk::FILE_CHOOSER_ACTION_SAVE);
    if (!file) {
        return;
    }
    std::vector<std::string> ambiguous;
    // FormatProfilesCsv fills ambiguous with names for the warning below.
    const std::string csv = FormatProfilesCsv(session.Profiles(), &ambiguous);
    std::string error;
    // On failure error holds the text shown as the message's detail, and no warning follows.
    if (!WriteExportFile(*file, csv, session.Paths().folder, error, ExportFileMode())) {
        messages.ShowDetailed("The profiles could not be exported.", error, kExportTitle, MessageIcon::Error);
        return;
    }
    // The warning comes only after a successful write.
    if (!ambiguous.empty()) {
        messages.ShowDetailed("The profiles were exported, but some variants will not come back the same.",
                              "A variant that holds '|' or is empty cannot be told apart in the file: " +
                                  NameList(ambiguous) + ".",
                              kExportTitle, MessageIcon::Warning);
    }
}

} // namespace vantorel
