#include "import/ImportResultsWindow.h"

namespace vantorel {
namespace {

// The filter offers the outcomes in the reports' order (kImportOutcomes),
// which is also the outcome column's sort order. The first five are offered
// even when no row has them: they are what an import usually tells apart.
constexpr std::size_t kAlwaysOffered = 5;

enum Column : std::size_t { kOutcome, kDirectory, kAddress, kDetails };

const TableDescription kTable{
    "Directory Import",
    860,
    440,
    {{"Outcome", true}, {"Directory"}, {"Address"}, {"Details"}},
    kDirectory,
    {"_Export CSV…", "Export Import Results", "directory-import.csv", "The results could not be exported"}};

int Rank(ImportOutcome outcome) {
    for (std::size_t i = 0; i < std::size(kImportOutcomes); ++i) {
        if (kImportOutcomes[i] == outcome) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(std::size(kImportOutcomes));
}

// Each outcome's name with its count: the usual ones always, the rare ones when a row has them.
std::vector<std::pair<Glib::ustring, std::size_t>> CountOutcomes(const std::vector<ImportResult>& results) {
    std::vector<std::pair<Glib::ustring, std::size_t>> counts;
    for (std::size_t i = 0; i < std::size(kImportOutcomes); ++i) {
        std::size_t count = 0;
        for (const ImportResult& result : results) {
            count += result.outcome == kImportOutcomes[i] ? 1 : 0;
        }
        if (i < kAlwaysOffered || count != 0) {
            counts.emplace_back(ImportOutcomeName(kImportOutcomes[i]), count);
        }
    }
    return counts;
}

} // namespace

ImportResultsWindow::ImportResultsWindow(Gtk::Window& parent, std::filesystem::path dataFolder,
                                         std::vector<ImportResult> results, const std::vector<std::string>& notes,
                                         ActivateHandler onActivate)
    : TableWindow(parent, std::move(dataFolder), kTable, std::move(onActivate)), m_results(std::move(results)) {
    m_filter = &AddStatusFilter(kOutcome, CountOutcomes(m_results));
    std::string note;
    for (const std::string& line : notes) {
        note += (note.empty() ? "" : "\n") + line;
    }
    SetNote(note);
    ShowRows(m_results.size());
}

void ImportResultsWindow::WriteRow(std::size_t row, RowCells& cells) const {
    const ImportResult& result = m_results[row];
    cells.Text(kOutcome, ImportOutcomeName(result.outcome));
    cells.Key(kOutcome, Rank(result.outcome));
    cells.Text(kDirectory, result.directory);
    cells.Text(kAddress, result.listed);
    cells.Text(kDetails, result.detail);
}

void ImportResultsWindow::SetOutcomeFilter(std::optional<ImportOutcome> outcome) {
    m_filter->set_active_id(outcome ? ImportOutcomeName(*outcome) : "all");
}

bool ImportResultsWindow::WriteCsv(const std::string& path, const std::filesystem::path& dataFolder,
                                   std::string& error) const {
    return WriteImportCsv(path, m_results, dataFolder, error);
}

} // namespace vantorel
