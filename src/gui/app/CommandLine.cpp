#include "app/CommandLine.h"

#include "checks/DatabaseLint.h"
#include "checks/PageCheck.h"
#include "history/HistoryExport.h"
#include "import/DirectoryImport.h"
#include "import/DirectoryList.h"
#include "listings/ListingCheck.h"
#include "platform/DataFolder.h"
#include "platform/DataFolderLock.h"
#include "platform/DataPaths.h"
#include "platform/Settings.h"
#include "profiles/StateFile.h"
#include "profiles/ProfilesIni.h"
#include "report/ClientReport.h"
#include "report/EvidenceThumbnails.h"
#include "spreadsheet/ProfilesCsv.h"
#include "update/DatabaseTimestamp.h"
#include "update/SignatureFileCheck.h"
#include "util/ExitStatus.h"
#include "util/TerminalText.h"

#include <glib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel {
namespace {

struct ContextFree {
    void operator()(GOptionContext* context) const { g_option_context_free(context); }
};
struct StrvFree {
    void operator()(char** strv) const { g_strfreev(strv); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

struct Options {
    gboolean checkDatabase = FALSE;
    gboolean checkPages = FALSE;
    gboolean exportHistory = FALSE;
    gboolean checkListings = FALSE;
    gboolean report = FALSE;
    gboolean withEvidence = FALSE;
    gboolean version = FALSE;
    char* importFile = nullptr;
    gboolean replace = FALSE;
    char* importProfiles = nullptr;
    char* exportProfiles = nullptr;
    char* profile = nullptr;
    char* format = nullptr;
    char* output = nullptr;
    char** files = nullptr;

    ~Options() {
        g_free(importFile);
        g_free(importProfiles);
        g_free(exportProfiles);
        g_free(profile);
        g_free(format);
        g_free(output);
        g_strfreev(files);
    }
};

// The data folder's files for the command being run: resolved (and the
// folder prepared) the first time the command needs one of them, then kept
// for the rest of the run, so that a command on a named file alone never
// makes a data folder.
class CommandPaths {
public:
    const DataPaths& operator()() {
        if (!m_paths) {
            m_paths = DataPaths::In(DataFolder());
        }
        return *m_paths;
    }

private:
    std::optional<DataPaths> m_paths;
};

// Writes the text to the stream as it is.
void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Output for another program (JSON), or text of the program's own: as it is.
void Print(const std::string& text) {
    Write(stdout, text);
}

// Text output for a person, which quotes what pages, lists, databases and
// files hold: printed so that none of it can drive the terminal (every
// control character but the line feed shown as an escape; see TerminalText).
void PrintText(const std::string& text) {
    Write(stdout, TerminalText(text, true));
}

// One message on standard error, after "vantorel: ", printed as PrintText does.
void Complain(const std::string& text) {
    Write(stderr, "vantorel: " + TerminalText(text, true) + "\n");
}

int Exit(ExitCause cause) {
    return ExitStatusOf(cause);
}

int Usage(const std::string& problem) {
    Complain(problem);
    Write(stderr, "Try 'vantorel --help'.\n");
    return Exit(ExitCause::Usage);
}

// A file named on the command line is one a maintainer may publish: it is
// worth a warning when its signature would not let an update install it, and
// its signed timestamp is shown. The data folder's own database (no file
// named, installedRecord its record) is the installed copy, checked when it
// arrived and kept without its signature: the timestamp shown is the one
// recorded then, the one an update must not go below.
int CheckDatabase(const std::string& file, const std::filesystem::path& installedRecord, bool json) {
    LintReport report = LintDatabaseFile(file);
    const auto warn = [&report](const std::string& code, const std::string& message) {
        report.findings.push_back({0, 0, LintSeverity::Warning, code, message});
        report.status = LintStatus::Findings;
    };
    if (installedRecord.empty() && report.status != LintStatus::Unreadable) {
        if (std::optional<SignatureFileProblem> problem =
                CheckSignatureFile(file, Settings::Current().updatePublicKey, &report.timestamp)) {
            warn(problem->code, problem->message);
        }
    } else if (report.status != LintStatus::Unreadable) {
        std::string error;
        if (const std::optional<InstalledStamp> installed = ReadInstalledStamp(installedRecord, error)) {
            report.timestamp = installed->timestamp;
        } else if (!error.empty()) {
            warn("timestamp-damaged", error);
        }
    }
    if (json) {
        Print(FormatLintJson(report));
    } else if (report.status == LintStatus::Unreadable) {
        Write(stderr, TerminalText(FormatLintText(report), true));
    } else {
        PrintText(FormatLintText(report));
    }
    return LintExitStatus(report);
}

// The fetching options of both checks: progress on standard error, unless
// the output is JSON for another program.
PageCheckOptions FetchOptions(bool json) {
    PageCheckOptions options;
    if (!json) {
        options.onProgress = [](std::size_t done, std::size_t total) {
            std::fprintf(stderr, "\rchecked %zu of %zu", done, total);
            if (done == total) {
                std::fputc('\n', stderr);
            }
        };
    }
    return options;
}

// The profile a command works for, from the data folder's state file: the
// one --profile names (profileName) or, without one, the current profile.
// Nothing, with the reason on standard error, when there is no such profile.
// A state file that cannot be read is said to be so, unless only a named
// profile was asked for (orCurrent false): then that profile is not there.
std::optional<CProfile> CommandProfile(const std::filesystem::path& stateFile, const char* profileName,
                                       bool orCurrent) {
    std::string lastProfile;
    CProfileList profiles;
    const bool read = ReadStateFile(stateFile, lastProfile, profiles);
    if (!read && orCurrent) {
        Complain(stateFile.string() + " cannot be read");
        return std::nullopt;
    }
    CProfile profile;
    if (read && profiles.FindProfile(profileName != nullptr ? profileName : lastProfile, profile)) {
        return profile;
    }
    if (profileName != nullptr) {
        Complain("no profile named \"" + std::string(profileName) + "\" in " + stateFile.string());
    } else {
        Complain("no current profile in " + stateFile.string() + "; name one with --profile");
    }
    return std::nullopt;
}

int CheckPages(const std::string& file, const char* profileName, bool json, CommandPaths& paths) {
    // Without a profile the addresses are resolved without a category.
    CProfile profile;
    if (profileName != nullptr) {
        std::optional<CProfile> named = CommandProfile(paths().stateFile, profileName, false);
        if (!named) {
            return Exit(ExitCause::UnknownProfile);
        }
        profile = std::move(*named);
    }
    std::string problem;
    std::optional<std::vector<PageCheckTarget>> targets = LoadPageCheckTargets(file, profile, problem);
    if (!targets) {
        Complain(file + " cannot be read as a directory database: " + problem);
        return Exit(ExitCause::Unreadable);
    }
    const PageCheckOptions options = FetchOptions(json);
    const std::vector<PageCheckResult> results = RunPageChecks(*targets, options);
    if (json) {
        Print(FormatPageChecksJson(results));
    } else {
        PrintText(FormatPageChecksTable(results));
    }
    return PageChecksExitStatus(results);
}

// Checks which of a profile's submissions went live and records what it found
// in the history, as the window's command does.
int CheckListings(const std::string& file, const char* profileName, bool json, CommandPaths& paths) {
    const std::optional<CProfile> chosen = CommandProfile(paths().stateFile, profileName, true);
    if (!chosen) {
        return Exit(ExitCause::UnknownProfile);
    }
    const CProfile& profile = *chosen;
    std::string problem;
    std::optional<std::vector<ListingTarget>> targets = LoadListingTargets(file, profile, problem);
    if (!targets) {
        Complain(file + " cannot be read as a directory database: " + problem);
        return Exit(ExitCause::Unreadable);
    }
    const PageCheckOptions options = FetchOptions(json);
    const std::vector<ListingResult> results = RunListingChecks(*targets, profile.m_strUrl, options);
    std::string error;
    std::filesystem::path movedAside;
    const bool recorded = RecordListingResultsInFile(paths().history, profile.m_strName, results, std::time(nullptr),
                                                     error, &movedAside);
    if (!movedAside.empty()) {
        Complain(DamagedHistoryNotice(movedAside));
    }
    if (!recorded) {
        // The findings stand; only the history misses them.
        Complain(error);
    }
    if (json) {
        Print(FormatListingsJson(results));
    } else {
        PrintText(FormatListingsTable(results));
    }
    return ListingsExitStatus(results);
}

int ExportHistory(const std::vector<std::string>& files, const char* profileName, CommandPaths& paths) {
    if (files.size() != 1) {
        return Usage("--export-history takes one output file (- for standard output)");
    }
    const std::string problem = DataFolderProblem();
    if (!problem.empty()) {
        Complain(problem);
        return Exit(ExitCause::NoDataFolder);
    }
    if (files[0] != "-") {
        // Checked before anything is read: the command cannot run at all.
        const std::string refusal = RefuseExportTarget(files[0], paths().folder);
        if (!refusal.empty()) {
            Complain(refusal);
            return Exit(ExitCause::OwnFileRefused);
        }
    }
    const std::string profile = profileName != nullptr ? profileName : "";
    std::string csv;
    std::string error;
    if (!ExportHistoryCsv(paths().history, paths().stateFile, profileName != nullptr ? &profile : nullptr, csv,
                          error)) {
        // The history or the state file cannot be read, or neither knows the
        // profile: the same status.
        Complain(error);
        return Exit(ExitCause::Unreadable);
    }
    if (files[0] != "-" && !WriteExportFile(files[0], csv, paths().folder, error)) {
        Complain(error);
        return Exit(ExitCause::Unwritable);
    }
    // Standard output takes the file's bytes as they are: the CSV is data
    // for a file or another program, not text for a person.
    if (files[0] == "-") {
        if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() || std::fflush(stdout) != 0) {
            Complain("could not write the history to standard output");
            return Exit(ExitCause::Unwritable);
        }
    }
    return Exit(ExitCause::Done);
}

// Writes a profile's report, made from the data folder's history, state file
// and databases, to a file of the user's choosing (never one of the data
// folder's own files).
int WriteReport(const std::vector<std::string>& files, const char* profileName, const char* output,
                bool withEvidence, CommandPaths& paths) {
    if (!files.empty()) {
        return Usage("--report takes no file; name the output with --output");
    }
    if (profileName == nullptr || output == nullptr || *output == '\0') {
        return Usage("--report needs --profile NAME and --output FILE");
    }
    const std::string problem = DataFolderProblem();
    if (!problem.empty()) {
        Complain(problem);
        return Exit(ExitCause::NoDataFolder);
    }
    if (IsDataFolderOwnFile(output, paths().folder)) {
        Complain(std::string(output) + " is one of Vantorel's own files in its data folder; choose another name");
        return Exit(ExitCause::OwnFileRefused);
    }
    ClientReportInput input;
    std::vector<std::string> warnings;
    std::string error;
    const bool made = MakeClientReport(paths().history, paths().stateFile, {paths().database, paths().ownDatabase},
                                       profileName, std::time(nullptr), input, warnings, error);
    for (const std::string& warning : warnings) {
        Complain(warning);
    }
    if (made && withEvidence) {
        input.evidence = EvidenceThumbnails(paths().evidence, input.profile, input.statuses);
    }
    if (!made) {
        // The history or the state file cannot be read, or neither knows the
        // profile: the same status.
        Complain(error);
        return Exit(ExitCause::Unreadable);
    }
    if (!WriteClientReportFile(output, FormatClientReport(input), paths().folder, error)) {
        Complain(error);
        return Exit(ExitCause::Unwritable);
    }
    return Exit(ExitCause::Done);
}

// Takes the data folder's lock, which a window holds while it is open, for an
// import of `what` that writes files the window writes too. False, after
// saying so, when a window has the folder; on a file system without locks the
// import goes ahead, as a window would start.
bool LockBesideNoWindow(DataFolderLock& lock, const char* what, CommandPaths& paths) {
    std::string lockProblem;
    switch (lock.TryAcquire(paths().folder, lockProblem)) {
    case DataFolderLock::Result::Acquired:
        return true;
    case DataFolderLock::Result::HeldByOther:
        Complain("Vantorel is already running with the data folder " + paths().folder.string() +
                 ". Close its window, then import the " + what + " again: nothing was imported.");
        return false;
    case DataFolderLock::Result::Failed:
        // A file system without locks: the import goes ahead, as a window would start.
        Complain(lockProblem);
        return true;
    }
    return true;
}

// Adds the directories of a list to the user's own: one line per address
// with its outcome; 0 when all were added, 1 when some were not, 2 when the
// list or the user's directories cannot be read.
int ImportDirectories(const std::string& file, bool json, CommandPaths& paths) {
    const std::string problem = DataFolderProblem();
    if (!problem.empty()) {
        Complain(problem);
        return Exit(ExitCause::NoDataFolder);
    }
    // A window on the folder adds to mydirdata.xml and families.xml too (its
    // own import, Learn This Form): the import takes the window's lock for as
    // long as it writes, so that neither loses the other's change.
    DataFolderLock lock;
    if (!LockBesideNoWindow(lock, "directories", paths)) {
        return Exit(ExitCause::FolderInUse);
    }
    DirectoryList list;
    std::string error;
    if (!ReadDirectoryListFile(file, list, error)) {
        Complain(error);
        return Exit(ExitCause::Unreadable);
    }
    ImportSetup setup;
    if (!PrepareImport(paths().database, paths().ownDatabase, paths().families, setup, error)) {
        Complain(error);
        return Exit(ExitCause::Unreadable);
    }
    for (const std::string& note : list.problems) {
        Complain(file + ": " + note);
    }
    for (const std::string& warning : setup.warnings) {
        Complain(warning);
    }
    DirectoryImport run(std::move(list.addresses), std::move(setup.known), setup.families);
    run.SetWriter(OwnDirectoryWriter(paths().ownDatabase));
    if (!json) {
        run.SetProgress([](std::size_t, const ImportResult&, std::size_t done, std::size_t total) {
            std::fprintf(stderr, "\rimported %zu of %zu", done, total);
            if (done == total) {
                std::fputc('\n', stderr);
            }
        });
    }
    const std::vector<ImportResult> results = run.Run();
    if (json) {
        Print(FormatImportJson(results));
    } else {
        PrintText(FormatImportText(results));
    }
    return ImportExitStatus(results);
}

// Names the profiles of a list, for a line of the report.
std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

int ImportProfiles(const std::string& file, bool replace, CommandPaths& paths) {
    const std::string problem = DataFolderProblem();
    if (!problem.empty()) {
        Complain(problem);
        return Exit(ExitCause::NoDataFolder);
    }
    // A window on the folder holds its own copy of the profiles and writes all
    // of it when it closes, so an import beside it would be lost: the import
    // takes the window's lock for as long as it writes.
    DataFolderLock lock;
    if (!LockBesideNoWindow(lock, "profiles", paths)) {
        return Exit(ExitCause::FolderInUse);
    }
    ProfilesImportOutcome outcome;
    std::vector<CsvProblem> problems;
    std::string error;
    if (!ImportProfilesFile(file, paths().stateFile, replace, outcome, problems, error)) {
        for (const CsvProblem& row : problems) {
            Write(stderr, TerminalText(file + ":" + std::to_string(row.line) + ": " + row.reason) + "\n");
        }
        // A bad row, a file that cannot be read or one that cannot be
        // written: nothing was imported, and the status is the same.
        Complain(error);
        return Exit(ExitCause::Unreadable);
    }
    std::string report = ImportCountsText(outcome) + "\n";
    if (!outcome.skipped.empty()) {
        report += "Already there, not changed (--replace updates them): " + NameList(outcome.skipped) + "\n";
    }
    PrintText(report);
    return Exit(outcome.skipped.empty() ? ExitCause::Done : ExitCause::Findings);
}

int ExportProfiles(const std::string& file, CommandPaths& paths) {
    const std::string problem = DataFolderProblem();
    if (!problem.empty()) {
        Complain(problem);
        return Exit(ExitCause::NoDataFolder);
    }
    std::string lastProfileName;
    CProfileList profiles;
    std::string error;
    ProfilesIniKeeper ini(paths().stateFile.parent_path() / "profiles.ini");
    if (!ReadProfilesWithExtras(paths().stateFile, ini, lastProfileName, profiles, error)) {
        Complain(error);
        return Exit(ExitCause::Unreadable);
    }
    std::vector<std::string> ambiguous;
    const std::string csv = FormatProfilesCsv(profiles, &ambiguous);
    if (file == "-") {
        if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() || std::fflush(stdout) != 0) {
            Complain("could not write the profiles to standard output");
            return Exit(ExitCause::Unwritable);
        }
    } else if (!WriteExportFile(file, csv, paths().folder, error, ExportFileMode())) {
        Complain(error);
        return Exit(RefuseExportTarget(file, paths().folder).empty() ? ExitCause::Unwritable
                                                                     : ExitCause::OwnFileRefused);
    }
    if (!ambiguous.empty()) {
        Complain("a variant that holds '|' or is empty does not come back the same from the file: " +
                 NameList(ambiguous));
        return Exit(ExitCause::Findings);
    }
    return Exit(ExitCause::Done);
}

} // namespace

std::optional<int> RunCommandLine(int argc, char** argv) {
    if (argc <= 1) {
        return std::nullopt;
    }
    Options options;
    const GOptionEntry entries[] = {
        {"check-database", 0, 0, G_OPTION_ARG_NONE, &options.checkDatabase,
         "Check a directory database (by default the data folder's dirdata.xml) without the network, and a named "
         "FILE's signature FILE.minisig against the update key; exit status 0 when clean, 1 with findings, 2 when "
         "it cannot be read",
         nullptr},
        {"check-pages", 0, 0, G_OPTION_ARG_NONE, &options.checkPages,
         "Fetch every directory's submission page and check its form; exit status 0 when every directory is ok",
         nullptr},
        {"check-listings", 0, 0, G_OPTION_ARG_NONE, &options.checkListings,
         "Look for the profile's site on the listing pages of every directory it was sent to, and record live "
         "listings in the history; exit status 0 when all are live, 1 when some are not found, 2 when some could "
         "not be checked",
         nullptr},
        {"export-history", 0, 0, G_OPTION_ARG_NONE, &options.exportHistory,
         "Write the submission history as CSV to FILE (- for standard output); exit status 0 when written", nullptr},
        {"import-directories", 0, 0, G_OPTION_ARG_FILENAME, &options.importFile,
         "Add the directories of a list of addresses (one a line, or a CSV file with a url column) to your own "
         "directories; exit status 0 when all were added, 1 when some were not, 2 when the list cannot be read or "
         "a window holds the data folder",
         "FILE"},
        {"import-profiles", 0, 0, G_OPTION_ARG_FILENAME, &options.importProfiles,
         "Add the profiles of a CSV file to the data folder's; exit status 0 when all were added or updated, 1 when "
         "some were already there and left alone, 2 when nothing was imported",
         "FILE"},
        {"replace", 0, 0, G_OPTION_ARG_NONE, &options.replace,
         "With --import-profiles: update profiles that are already there instead of leaving them alone", nullptr},
        {"export-profiles", 0, 0, G_OPTION_ARG_FILENAME, &options.exportProfiles,
         "Write the profiles as CSV to FILE (- for standard output); exit status 0 when written", "FILE"},
        {"report", 0, 0, G_OPTION_ARG_NONE, &options.report,
         "Write the profile's report (what became of every submission) as one HTML file to the --output file; "
         "exit status 0 when written",
         nullptr},
        {"output", 0, 0, G_OPTION_ARG_FILENAME, &options.output, "With --report: the HTML file to write", "FILE"},
        {"with-evidence", 0, 0, G_OPTION_ARG_NONE, &options.withEvidence,
         "With --report: add the evidence pictures of each submission as thumbnails, inside the file", nullptr},
        // A profile's name is taken as the bytes given, as sv.dat keeps it:
        // a string option would be converted from the locale's character set,
        // which is ASCII until a locale is set, and refuse every other letter.
        {"profile", 0, 0, G_OPTION_ARG_FILENAME, &options.profile,
         "With --check-pages: resolve the addresses for this profile's category and subcategory; with "
         "--export-history: export only this profile's history; with --check-listings: check this profile "
         "(by default the current one); with --report: the profile reported on",
         "NAME"},
        {"format", 0, 0, G_OPTION_ARG_STRING, &options.format, "Output format of the checks: text (default) or json",
         "FORMAT"},
        {"version", 0, 0, G_OPTION_ARG_NONE, &options.version, "Show the version and exit", nullptr},
        {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &options.files, nullptr, "[FILE]"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    std::unique_ptr<GOptionContext, ContextFree> context(
        g_option_context_new("- submit a web site to web directories"));
    g_option_context_set_summary(context.get(),
                                 "Without options the window starts. The checks, the export and the report run without a display.");
    g_option_context_add_main_entries(context.get(), entries, nullptr);
    // GLib's parser takes out what it reads, so it works on a copy; the strv
    // form frees the arguments it takes out, so the copy leaks none of them.
    char** args = g_new0(char*, argc + 1);
    for (int i = 0; i < argc; ++i) {
        args[i] = g_strdup(argv[i]);
    }
    GError* rawError = nullptr;
    const bool parsed = g_option_context_parse_strv(context.get(), &args, &rawError);
    std::unique_ptr<char*, StrvFree> copy(args);
    std::unique_ptr<GError, ErrorFree> error(rawError);
    if (!parsed) {
        return Usage(error ? error->message : "cannot read the options");
    }
    CommandPaths paths;
    if (options.version) {
        Print(std::string("vantorel ") + VANTOREL_VERSION + "\n");
        return Exit(ExitCause::Done);
    }
    const int commands = (options.checkDatabase ? 1 : 0) + (options.checkPages ? 1 : 0) +
                         (options.exportHistory ? 1 : 0) + (options.checkListings ? 1 : 0) +
                         (options.importFile != nullptr ? 1 : 0) + (options.report ? 1 : 0) +
                         (options.importProfiles != nullptr ? 1 : 0) + (options.exportProfiles != nullptr ? 1 : 0);
    if (commands > 1) {
        return Usage("--check-database, --check-pages, --check-listings, --export-history, --import-directories, "
                     "--report, --import-profiles and --export-profiles are used one at a time");
    }
    if (options.replace && options.importProfiles == nullptr) {
        return Usage("--replace goes with --import-profiles");
    }
    if (options.importProfiles != nullptr || options.exportProfiles != nullptr) {
        if (options.files != nullptr || options.profile != nullptr || options.format != nullptr ||
            options.output != nullptr) {
            return Usage("--import-profiles and --export-profiles take one file and no other argument");
        }
        return options.importProfiles != nullptr ? ImportProfiles(options.importProfiles, options.replace, paths)
                                                 : ExportProfiles(options.exportProfiles, paths);
    }
    if (commands == 0) {
        return Usage("unexpected arguments; the window takes none");
    }
    if (options.profile != nullptr && !options.checkPages && !options.exportHistory && !options.checkListings &&
        !options.report) {
        return Usage("--profile goes with --check-pages, --check-listings, --export-history or --report");
    }
    if (options.output != nullptr && !options.report) {
        return Usage("--output goes with --report");
    }
    if (options.withEvidence && !options.report) {
        return Usage("--with-evidence goes with --report");
    }
    const std::string format = options.format != nullptr ? options.format : "text";
    if (format != "text" && format != "json") {
        return Usage("--format is text or json, not \"" + format + "\"");
    }
    std::vector<std::string> files;
    for (char** file = options.files; file != nullptr && *file != nullptr; ++file) {
        files.emplace_back(*file);
    }
    if (options.exportHistory) {
        return ExportHistory(files, options.profile, paths);
    }
    if (options.report) {
        return WriteReport(files, options.profile, options.output, options.withEvidence, paths);
    }
    if (options.importFile != nullptr) {
        if (!files.empty()) {
            return Usage("--import-directories takes one list file");
        }
        return ImportDirectories(options.importFile, format == "json", paths);
    }
    if (files.size() > 1) {
        return Usage("one database file at most");
    }
    const bool named = !files.empty();
    if (files.empty()) {
        const std::string problem = DataFolderProblem();
        if (!problem.empty()) {
            Complain(problem);
            return Exit(ExitCause::NoDataFolder);
        }
        files.push_back(paths().database.string());
    }
    const bool json = format == "json";
    if (options.checkListings) {
        return CheckListings(files[0], options.profile, json, paths);
    }
    return options.checkDatabase
               ? CheckDatabase(files[0], named ? std::filesystem::path() : paths().databaseTimestamp, json)
               : CheckPages(files[0], options.profile, json, paths);
}

} // namespace vantorel
