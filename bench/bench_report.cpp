// The report of a profile sent to 1,000 directories with 100,000 records in
// its history, against the history's CSV export of the same records, in the
// same iterations: each made from the files of a data folder (the history,
// the state file and, for the report, the database) and written to a file.

#include "history/HistoryExport.h"
#include "history/HistoryStore.h"
#include "profiles/StateFile.h"
#include "report/ClientReport.h"

#include "BenchFolder.h"
#include "BenchMedian.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vantorel;

constexpr int kDirectories = 1000;
constexpr int kRecords = 100000;
constexpr std::int64_t kStart = 1700000000;
constexpr std::int64_t kDay = 24 * 60 * 60;

std::string DirectoryName(int i) {
    return "Web Directory " + std::to_string(i);
}

// A year of one profile's work: each directory tried a hundred times, sent
// now and then, found live by some listing checks and not by others.
void FillDataFolder(const fs::path& folder) {
    std::string error;
    CProfileList profiles;
    CProfile profile;
    profile.m_strName = "Client";
    profile.m_strUrl = "https://client.example/";
    profiles.AddProfile(profile);
    if (!WriteStateFile(folder / "sv.dat", "Client", profiles, error)) {
        throw std::runtime_error(error);
    }
    std::string xml = "<r>";
    for (int i = 0; i < kDirectories; ++i) {
        xml += "<directory name=\"" + DirectoryName(i) + "\" submiturl=\"https://dir" + std::to_string(i) +
               ".example/submit.php\"/>";
    }
    xml += "</r>";
    std::FILE* out = std::fopen((folder / "dirdata.xml").c_str(), "wb");
    std::fwrite(xml.data(), 1, xml.size(), out);
    std::fclose(out);

    HistoryStore store;
    fs::path aside;
    if (!store.Open(folder / "history.sqlite", error, aside)) {
        throw std::runtime_error(error);
    }
    for (int i = 0; i < kRecords; ++i) {
        const int directory = i % kDirectories;
        const AttemptOutcome outcome = i % 7 == 0   ? AttemptOutcome::Sent
                                       : i % 7 == 1 ? AttemptOutcome::Live
                                                    : AttemptOutcome::NotConfirmed;
        const AttemptRecord record{kStart + static_cast<std::int64_t>(i) * 300,
                                   "Client",
                                   DirectoryName(directory),
                                   "https://dir" + std::to_string(directory) + ".example/submit.php?cat=12",
                                   outcome,
                                   "https://dir" + std::to_string(directory) + ".example/thanks.html"};
        if (!store.Add(record, error)) {
            throw std::runtime_error(error);
        }
        if (i % 20 == 0) {
            const ListingCheckRecord check{record.time + kDay, "Client", record.directory,
                                           i % 40 == 0 ? ListingFinding::Follow : ListingFinding::NotFound,
                                           "https://dir" + std::to_string(directory) + ".example/listing.html"};
            if (!store.AddListingCheck(check, error)) {
                throw std::runtime_error(error);
            }
        }
    }
}

double MillisecondsOf(const std::function<std::size_t()>& work, std::size_t& bytes) {
    const auto start = std::chrono::steady_clock::now();
    bytes = work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration makes the report and, in turn, the CSV export, so both meet
// the same load on a shared machine; which goes first alternates. The time is
// the report's; the counters give the medians of both and their ratio.
void BM_ReportAgainstCsvExport(benchmark::State& state) {
    BenchFolder folder;
    FillDataFolder(folder.Path());
    const fs::path history = folder.Path() / "history.sqlite";
    const fs::path stateFile = folder.Path() / "sv.dat";
    const fs::path reportFile = folder.Path() / "report.html";
    const fs::path csvFile = folder.Path() / "history.csv";
    const std::string profile = "Client";
    const std::int64_t now = kStart + 365 * kDay;

    auto report = [&]() -> std::size_t {
        ClientReportInput input;
        std::vector<std::string> warnings;
        std::string error;
        if (!MakeClientReport(history, stateFile, {folder.Path() / "dirdata.xml"}, profile, now, input, warnings,
                              error)) {
            throw std::runtime_error(error);
        }
        const std::string html = FormatClientReport(input);
        if (!WriteClientReportFile(reportFile, html, folder.Path(), error)) {
            throw std::runtime_error(error);
        }
        return html.size();
    };
    auto csv = [&]() -> std::size_t {
        std::string text;
        std::string error;
        if (!ExportHistoryCsv(history, stateFile, &profile, text, error) || !WriteExportFile(csvFile, text, {}, error)) {
            throw std::runtime_error(error);
        }
        return text.size();
    };

    std::vector<double> reportMs, csvMs;
    std::size_t reportBytes = 0, csvBytes = 0;
    bool csvFirst = false;
    for (auto _ : state) {
        csvFirst = !csvFirst;
        if (csvFirst) {
            csvMs.push_back(MillisecondsOf(csv, csvBytes));
        }
        const double ms = MillisecondsOf(report, reportBytes);
        if (!csvFirst) {
            csvMs.push_back(MillisecondsOf(csv, csvBytes));
        }
        state.SetIterationTime(ms / 1000.0);
        reportMs.push_back(ms);
    }
    state.counters["directories"] = kDirectories;
    state.counters["records"] = kRecords;
    state.counters["report_KB"] = static_cast<double>(reportBytes) / 1e3;
    state.counters["csv_KB"] = static_cast<double>(csvBytes) / 1e3;
    state.counters["report_median_ms"] = Median(reportMs);
    state.counters["csv_median_ms"] = Median(csvMs);
    state.counters["report_to_csv"] = Median(reportMs) / Median(csvMs);
}
BENCHMARK(BM_ReportAgainstCsvExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

} // namespace

BENCHMARK_MAIN();
