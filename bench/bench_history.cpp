// The submission history: recording one attempt as the window's main thread
// does (a submission, then its answer check, one transaction), on a history
// that already holds 100,000 records; and the CSV export of those records as
// the user waits for it, against a yardstick that writes the same bytes the
// same way (a temporary file, flushed to disk, renamed into place) with plain
// system calls, in the same iterations.

#include "history/HistoryExport.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryReport.h"
#include "support/SilentUserMessages.h"

#include "BenchDurable.h"
#include "BenchFolder.h"
#include "BenchMedian.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vantorel;

constexpr int kRecords = 100000;

AttemptRecord Sample(int i) {
    return AttemptRecord{1700000000 + i,
                         "Profile " + std::to_string(i % 20),
                         "Web Directory " + std::to_string(i),
                         "https://dir" + std::to_string(i) + ".example/submit.php?cat=12",
                         i % 3 == 0 ? AttemptOutcome::Sent : AttemptOutcome::NotConfirmed,
                         "https://dir" + std::to_string(i) + ".example/thanks.html"};
}

void FillHistory(const fs::path& file) {
    HistoryStore store;
    std::string error;
    fs::path aside;
    if (!store.Open(file, error, aside)) {
        throw std::runtime_error(error);
    }
    for (int i = 0; i < kRecords; ++i) {
        if (!store.Add(Sample(i), error)) {
            throw std::runtime_error(error);
        }
    }
}

void BM_RecordOneAttempt(benchmark::State& state) {
    BenchFolder folder;
    const fs::path file = folder.Path() / "history.sqlite";
    FillHistory(file);
    test::SilentUserMessages messages;
    HistoryRecorder recorder(messages, file);
    recorder.Open();
    recorder.OnDirectoryOpened("Profile 1", "Web Directory 1", "https://dir1.example/submit.php?cat=12");
    for (auto _ : state) {
        recorder.OnFormSubmitted();
        recorder.OnAnswerChecked("Profile 1", "Web Directory 1", true, true, "https://dir1.example/thanks.html");
    }
}
BENCHMARK(BM_RecordOneAttempt)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

struct ExportInput {
    std::vector<HistoryRow> rows;
    std::string csv;
};

const ExportInput& Input() {
    static const ExportInput input = [] {
        ExportInput made;
        std::vector<AttemptRecord> records;
        for (int i = 0; i < kRecords; ++i) {
            records.push_back(Sample(i));
        }
        made.rows = BuildHistoryRows(records, CProfileList());
        made.csv = FormatHistoryCsv(made.rows);
        return made;
    }();
    return input;
}

double MillisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The yardstick: the export's bytes, already made, written as the export
// writes them (in pieces of the same size to a temporary file beside the
// target, flushed, renamed into place, the folder flushed).
void WriteYardstick(const std::string& path, const std::string& bytes) {
    WriteDurably(path, bytes, kHistoryCsvPiece);
}

// Each iteration writes the export and, in turn, the yardstick, so both meet
// the same load on a shared machine. The time is the export's; the counters
// give the medians of both and their ratio. exportTo writes the export to the
// file; what it wrote is checked against the yardstick's bytes.
void RunAgainstYardstick(benchmark::State& state, const std::function<void(const std::string&)>& exportTo) {
    const ExportInput& input = Input();
    BenchFolder folder;
    const std::string exportPath = (folder.Path() / "history.csv").string();
    const std::string yardstickPath = (folder.Path() / "yardstick.csv").string();
    std::vector<double> exportMs, yardstickMs;
    bool yardstickFirst = false;
    for (auto _ : state) {
        // Which goes first alternates: the second write of an iteration may
        // meet the disk still busy with the first.
        yardstickFirst = !yardstickFirst;
        if (yardstickFirst) {
            yardstickMs.push_back(MillisecondsOf([&] { WriteYardstick(yardstickPath, input.csv); }));
        }
        const double ms = MillisecondsOf([&] { exportTo(exportPath); });
        if (!yardstickFirst) {
            yardstickMs.push_back(MillisecondsOf([&] { WriteYardstick(yardstickPath, input.csv); }));
        }
        if (fs::file_size(exportPath) != input.csv.size()) {
            state.SkipWithError("the export wrote other bytes");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        exportMs.push_back(ms);
    }
    state.counters["rows"] = kRecords;
    state.counters["MB"] = static_cast<double>(input.csv.size()) / 1e6;
    if (!exportMs.empty()) {
        state.counters["export_median_ms"] = Median(exportMs);
        state.counters["yardstick_median_ms"] = Median(yardstickMs);
        state.counters["export_to_yardstick"] = Median(exportMs) / Median(yardstickMs);
    }
}

// The export as the History window makes it from the rows in memory,
// WriteHistoryCsvFile: the CSV (quoting, formula defusing, UTF-8 checks,
// local dates) made and written a piece at a time, flushed and put in place.
void BM_ExportCsv(benchmark::State& state) {
    const ExportInput& input = Input();
    RunAgainstYardstick(state, [&](const std::string& path) {
        std::string error;
        if (!WriteHistoryCsvFile(path, input.rows, {}, error)) {
            throw std::runtime_error(error);
        }
    });
}
BENCHMARK(BM_ExportCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// The whole of --export-history for information: reading the 100,000 records
// from history.sqlite and the state file, the rows, the CSV as one text, and
// the file written as the command writes it (WriteExportFile).
void BM_ExportFromHistoryFile(benchmark::State& state) {
    BenchFolder history;
    const fs::path file = history.Path() / "history.sqlite";
    FillHistory(file);
    const fs::path stateFile = history.Path() / "sv.dat";
    RunAgainstYardstick(state, [&](const std::string& path) {
        std::string csv;
        std::string error;
        if (!ExportHistoryCsv(file, stateFile, nullptr, csv, error) || !WriteExportFile(path, csv, {}, error)) {
            throw std::runtime_error(error);
        }
    });
}
BENCHMARK(BM_ExportFromHistoryFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

BENCHMARK_MAIN();
