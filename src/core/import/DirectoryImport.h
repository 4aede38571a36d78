#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checks/PageCheck.h"
#include "checks/PageFetcher.h"
#include "directorydb/CDirectoryDatabase.h"
#include "directorydb/FormFamilies.h"
#include "directorydb/OwnDirectoryFile.h"
#include "import/DirectoryList.h"
#include "import/FormMapping.h"

namespace vantorel {

// What became of one address of a list.
enum class ImportOutcome {
    Added,        // added to the user's own directories
    NeedsReview,  // added, but its mapping is unsure: the user should look at it
    AlreadyKnown, // a directory of either database has that page, or the list named it before
    NoForm,       // no submission form on the page nor on the pages it links to
    Dead,         // not reachable, an error status, or a parked or closed domain
    MovedOff,     // the page, or its submission page, redirects off the listed site: not added
    NotAnAddress, // the list's entry is no web address
    Failed,       // decided, but it could not be written to mydirdata.xml (the others still are)
    Cancelled,    // the run was cancelled before it was decided
};

// "added", "needs review", "already known", "no form", "dead", "moved off the listed site", "not an address",
// "failed", "cancelled".
const char* ImportOutcomeName(ImportOutcome outcome);
// Every outcome, in the order the reports count them.
inline constexpr ImportOutcome kImportOutcomes[] = {
    ImportOutcome::Added,        ImportOutcome::NeedsReview, ImportOutcome::AlreadyKnown, ImportOutcome::NoForm,
    ImportOutcome::Dead,         ImportOutcome::MovedOff,    ImportOutcome::NotAnAddress, ImportOutcome::Failed,
    ImportOutcome::Cancelled};

struct ImportResult {
    std::string listed;      // the entry as the list has it
    std::size_t line = 0;    // its line in the list
    std::string address;     // the address fetched ("" when it is none)
    ImportOutcome outcome = ImportOutcome::Cancelled;
    std::string detail;      // why, in words
    std::string directory;   // the name given, or the known directory's name
    std::string submissionPage;
    FormMapping mapping;     // for Added and NeedsReview
};

// The directories already there: their names and their pages (by
// DirectoryAddressKey), from dirdata.xml and mydirdata.xml.
struct KnownDirectories {
    std::set<std::string, std::less<>> names;
    std::map<std::string, std::string, std::less<>> pages; // page key to the directory's name

    static KnownDirectories FromDatabase(const CDirectoryDatabase& database);
    void Add(const std::string& name, const std::string& address);
};

struct ImportOptions {
    PageCheckOptions fetch;       // the page check's limits; its cancel and progress are the run's own
    std::size_t pagesPerSite = 4; // the address's page and the links followed from it, at most 8
    // How many decided directories are written to the file at once, and how
    // long one may wait for the others.
    std::size_t batch = 50;
    std::chrono::milliseconds batchWait{1000};
};

// Imports a list of directory addresses: fetches each with the page check's
// fetcher (in parallel, within its limits), finds its submission page (the
// page itself, or one of the links that say submit, add URL, suggest ... one
// level deep), chooses the form, maps its fields (families, then rules),
// names the directory and hands the new entries to the writer in batches.
// Every fetch stays on the listed address's site (FetchBounds): a page that
// redirects elsewhere is "moved off the listed site", and an address on this
// machine or a private network is reached only when the list names such a
// host itself. A form that sends its data to another site is added as
// needs review ("posts elsewhere").
// An imported entry has an empty success text and the attributes
//   imported="rules" or "family:NAME"   how its form was mapped
//   importedfrom="ADDRESS"              the list's address
//   formfields="NAME NAME ..."          the form's field names (for families learned later)
//   review="yes"                        when its mapping is unsure
// Run on one thread; Cancel from any other.
class DirectoryImport {
public:
    // Called on the running thread as each address is decided: its position
    // in the list, its result, and how many are decided of how many.
    using Progress = std::function<void(std::size_t index, const ImportResult& result, std::size_t done,
                                        std::size_t total)>;
    // Writes new entries in one change; false with the reason when none could
    // be. An entry that cannot be written is left out alone, its reason in
    // refused (one text per entry, empty for each written; an empty vector
    // when all were). Called on a thread of the run's own, one batch after
    // the other, so that the fetching goes on while the file is written.
    using Writer = std::function<bool(const std::vector<OwnDirectory>& directories,
                                      std::vector<std::string>& refused, std::string& error)>;

    DirectoryImport(std::vector<ListedAddress> list, KnownDirectories known, const FamilyStore& families,
                    ImportOptions options = {});
    ~DirectoryImport();
    DirectoryImport(const DirectoryImport&) = delete;
    DirectoryImport& operator=(const DirectoryImport&) = delete;

    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    void SetWriter(Writer writer) { m_writer = std::move(writer); }

    // Runs to the end or until cancelled; the results in the list's order.
    // What was decided before a cancel is written; the rest is Cancelled.
    std::vector<ImportResult> Run();
    // Asks the run to stop within one poll of the fetcher (100 ms).
    void Cancel() { m_cancel = true; }

    struct Site; // one address on its way

private:
    void Begin(std::size_t index);
    void OnPage(std::size_t tag, FetchedPage page);
    void OnAddressPage(std::size_t index, FetchedPage& page);
    void OnLinkedPage(std::size_t index, std::size_t rank, FetchedPage& page);
    void DecideFromCandidates(std::size_t index);
    void AddDirectory(std::size_t index, const std::string& pageAddress, const PageForm& form);
    void Decide(std::size_t index, ImportOutcome outcome, std::string detail);
    // Hands the decided entries to the writing thread: when enough wait, when
    // the first has waited long enough, or with force.
    void Flush(bool force);
    // Reports the entries whose batch has been written (or has failed); with
    // wait, once every batch handed over is done.
    void CollectWritten(bool wait);
    std::string UniqueName(const std::string& wanted, const std::string& host);

    std::vector<ListedAddress> m_list;
    KnownDirectories m_known;
    const FamilyStore& m_families;
    ImportOptions m_options;
    std::atomic<bool> m_cancel{false};
    Progress m_progress;
    Writer m_writer;
    std::vector<ImportResult> m_results;
    std::vector<Site> m_sites;
    std::size_t m_done = 0;
    PageFetchQueue* m_queue = nullptr;
    // Entries decided and not yet written, with the results they belong to.
    std::vector<OwnDirectory> m_pending;
    std::vector<std::size_t> m_pendingIndexes;
    std::chrono::steady_clock::time_point m_firstPending;
    class WritingThread;
    std::unique_ptr<WritingThread> m_writing;
};

// What an import into the data folder starts from: the directories of
// dirdata.xml and mydirdata.xml, and the shipped and the user's families.
struct ImportSetup {
    KnownDirectories known;
    FamilyStore families;
    std::vector<std::string> warnings; // what the user should know and the import goes on without
};
// Reads them from the given files. False, with the reason, when the user's
// own directories cannot be read: nothing may then be added to the file. A
// damaged families file is a warning; the shipped families still serve.
bool PrepareImport(const std::filesystem::path& database, const std::filesystem::path& ownDatabase,
                   const std::filesystem::path& familiesFile, ImportSetup& setup, std::string& error);
// Writes new entries to the user's own directories (see AddOwnDirectoriesToFile).
DirectoryImport::Writer OwnDirectoryWriter(std::filesystem::path ownDatabase);

// The results' outcomes counted, and the exit status of the command: 0 when
// every address was added, 1 otherwise.
int ImportExitStatus(const std::vector<ImportResult>& results);
// One line per address: outcome, address, then the directory or why; a count at the end.
std::string FormatImportText(const std::vector<ImportResult>& results);
// {"addresses": [{...}], "counts": {...}}
std::string FormatImportJson(const std::vector<ImportResult>& results);
// One row per address (address, line, outcome, directory, submission page,
// mapped by, details), fields as every export writes them.
std::string FormatImportCsv(const std::vector<ImportResult>& results);
// The CSV written to a file the user named, as every export is written
// (WriteExportFile); false with a message for the user in error.
bool WriteImportCsv(const std::string& path, const std::vector<ImportResult>& results,
                    const std::filesystem::path& dataFolder, std::string& error);

} // namespace vantorel
