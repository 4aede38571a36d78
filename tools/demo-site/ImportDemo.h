#pragma once

// Web directories for the import: a list of addresses to give Vantorel
// ("Import Directories", --import-directories), and the sites behind them on
// loopback hosts of their own, each with its own look, paths and categories.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::demo {

// What the import should make of one address of the demo list.
enum class ImportDemoKind {
    Family,      // a directory script's form that a shipped family knows
    Rules,       // a form in French whose field names say nothing: the labels and input types do
    Unfamiliar,  // a script no shipped family knows, on two sites: the rules map it, and learning
                 // one site's form with "use this for every directory with the same form" teaches the other
    NeedsReview, // a form the rules cannot fill whole: added as "needs review"
    NoForm,      // a site without a submission form
    Dead,        // nothing answers there
    Listed,      // a page the demo database already lists
};

struct ImportDemoEntry {
    std::string name;    // the site's title: the name the import gives it
    std::string address; // as the list has it
    ImportDemoKind kind = ImportDemoKind::Family;
    std::string family;  // the shipped family that fills it ("" for the others)
};

// The import's directory sites, each served from a thread of its own on its
// own loopback address (127.0.0.2 and on), on a port the system picks. The
// dead address is a port on 127.0.0.9 that is bound but never listened on,
// so a connection there is refused at once.
class ImportDemoSites {
public:
    // `listedAddress`: a page the demo database lists (the demo site's).
    explicit ImportDemoSites(std::string listedAddress);
    ~ImportDemoSites();
    ImportDemoSites(const ImportDemoSites&) = delete;
    ImportDemoSites& operator=(const ImportDemoSites&) = delete;

    // Starts every site; throws std::runtime_error when one cannot be had.
    void Start();
    void Stop();

    // Every address of the list, in its order.
    const std::vector<ImportDemoEntry>& Entries() const { return m_entries; }
    // demo-directories.txt: the addresses, one a line, with comments.
    std::string ListText() const;
    void WriteList(const std::filesystem::path& path) const;

    struct Site;

private:
    std::string m_listedAddress;
    std::vector<std::unique_ptr<Site>> m_sites;
    int m_deadSocket = -1;
    std::vector<ImportDemoEntry> m_entries;
};

} // namespace vantorel::demo
