// The submission history: recording one attempt as the window's main thread
// does (a submission, then its answer check, one transaction), on a history
// that already holds 100,000 records; and the CSV export of those records
// against writing the same bytes with plain fwrite.

#include "history/HistoryRecorder.h"
#include "history/HistoryReport.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    SilentUserMessages messages;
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

void WritePlain(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// The rows formatted as CSV, then written like the plain case below.
void BM_ExportCsv(benchmark::State& state) {
    const ExportInput& input = Input();
    BenchFolder folder;
    const std::string path = (folder.Path() / "history.csv").string();
    for (auto _ : state) {
        WritePlain(path, FormatHistoryCsv(input.rows));
    }
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

void BM_PlainFwriteOfTheSameBytes(benchmark::State& state) {
    const ExportInput& input = Input();
    BenchFolder folder;
    const std::string path = (folder.Path() / "plain.csv").string();
    for (auto _ : state) {
        WritePlain(path, input.csv);
    }
}
BENCHMARK(BM_PlainFwriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
