// Loading and querying generated directory databases of growing size. The
// per-directory queries are measured for the first and the last directory:
// with the name index their cost must not grow with the directory's position.
//
// The load of the largest file is measured beside `xmllint --noout` on the
// very same file, the two in turn within each iteration, and the ratio of
// their medians is printed at the end; so is the peak memory of that load, measured in a fresh process
// of this program (`--load-peak FILE`) against its idle peak.
//
// Set VANTOREL_BENCH_DATABASE_DIR to keep the generated files in that folder.
#include "directorydb/CDirectoryDatabase.h"
#include "support/SilentUserMessages.h"
#include "support/ProgramRun.h"

#include "BenchMedian.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;

const char kCategory[] = "Arts";
const char kSubcategory[] = "Music";

std::string DirectoryName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "Directory %06d", index);
    return name;
}

// One directory: two variables of three conds each, eight items.
void WriteDirectory(std::ostream& out, int index) {
    out << "  <directory name=\"" << DirectoryName(index) << "\" submiturl=\"http://dir" << index
        << ".example.com/submit.php?cat=%CAT%&amp;sub=%SUB%\" onsubmit=\"Thank you for your submission\">\n";
    for (const char* variable : {"%CAT%", "%SUB%"}) {
        out << "    <variable name=\"" << variable << "\">\n"
            << "      <cond category=\"Business\" subcategory=\"Finance\" value=\"" << index % 97 << "\"/>\n"
            << "      <cond category=\"Arts\" subcategory=\"Music\" value=\"" << index % 89 << "\"/>\n"
            << "      <cond value=\"1\"/>\n"
            << "    </variable>\n";
    }
    const char* const items[][3] = {
        {"url", "edit", "#url#"},           {"title", "edit", "#title#"}, {"description", "edit", "#description#"},
        {"keywords", "edit", "#keywords#"}, {"email", "edit", "#email#"}, {"name", "edit", "#firstname# #lastname#"},
        {"category", "combobox", "%CAT%"},  {"agree", "checkbox", "1"},
    };
    for (const auto& item : items) {
        out << "    <item name=\"" << item[0] << "\" type=\"" << item[1] << "\" index=\"0\" value=\"" << item[2]
            << "\"/>\n";
    }
    out << "  </directory>\n";
}

class GeneratedDatabases {
public:
    GeneratedDatabases() {
        if (const char* keep = std::getenv("VANTOREL_BENCH_DATABASE_DIR")) {
            m_folder = keep;
            m_keep = true;
            fs::create_directories(m_folder);
        } else {
            std::string pattern = (fs::temp_directory_path() / "vantorel-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("mkdtemp failed");
            }
            m_folder = pattern;
        }
    }
    ~GeneratedDatabases() {
        if (!m_keep) {
            std::error_code ignored;
            fs::remove_all(m_folder, ignored);
        }
    }

    // The file with `count` directories, written on first use.
    const std::string& Path(int count) {
        auto it = m_paths.find(count);
        if (it == m_paths.end()) {
            const std::string path = (m_folder / ("dirdata-" + std::to_string(count) + ".xml")).string();
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
            for (int i = 0; i < count; ++i) {
                WriteDirectory(out, i);
            }
            out << "</r>\n";
            if (!out) {
                throw std::runtime_error("cannot write " + path);
            }
            it = m_paths.emplace(count, path).first;
        }
        return it->second;
    }

private:
    fs::path m_folder;
    bool m_keep = false;
    std::map<int, std::string> m_paths;
};

GeneratedDatabases& Databases() {
    static GeneratedDatabases databases;
    return databases;
}

// A database loaded from the generated file, kept across benchmarks.
CDirectoryDatabase& LoadedDatabase(int count) {
    static test::SilentUserMessages messages;
    static std::map<int, std::unique_ptr<CDirectoryDatabase>> loaded;
    std::unique_ptr<CDirectoryDatabase>& db = loaded[count];
    if (!db) {
        db = std::make_unique<CDirectoryDatabase>(messages);
        if (!db->LoadFile(Databases().Path(count))) {
            throw std::runtime_error("generated database does not load");
        }
    }
    return *db;
}

using Clock = std::chrono::steady_clock;

// Every timed iteration of the benchmarks compared at the end, in seconds.
std::map<std::string, std::vector<double>>& Timings() {
    static std::map<std::string, std::vector<double>> timings;
    return timings;
}

void BM_LoadFile(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string& path = Databases().Path(count);
    test::SilentUserMessages messages;
    CDirectoryDatabase db(messages);
    std::vector<double>& timings = Timings()["load " + std::to_string(count)];
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool loaded = db.LoadFile(path);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        timings.push_back(seconds);
        if (!loaded) {
            state.SkipWithError("the database did not load");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
}

// Runs a program to its end; its peak resident memory in kilobytes, or -1
// when it could not be run or failed. What it wrote goes to `output`.
long RunToEnd(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    const test::ProgramRun run = test::RunProgram(arguments);
    if (output != nullptr) {
        *output = run.out;
    }
    return run.status == 0 ? run.peakKilobytes : -1;
}

// The load of the file by the program against `xmllint --noout` on the same
// file (libxml2 parsing it into a tree and nothing else), the two in turn
// within each iteration so that both meet the same load on a shared machine;
// which goes first alternates, so neither always finds the file in the page
// cache the other warmed. The time is the load's; the counters give the
// medians of both and their ratio.
void BM_LoadAgainstXmllint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string& path = Databases().Path(count);
    test::SilentUserMessages messages;
    CDirectoryDatabase db(messages);
    std::vector<double>& loads = Timings()["load " + std::to_string(count)];
    std::vector<double>& xmllints = Timings()["xmllint " + std::to_string(count)];
    long peakKilobytes = 0;
    bool xmllintFirst = false;
    for (auto _ : state) {
        xmllintFirst = !xmllintFirst;
        const auto xmllint = [&] {
            const auto start = Clock::now();
            peakKilobytes = RunToEnd({"/usr/bin/xmllint", "--noout", path});
            xmllints.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        };
        if (xmllintFirst) {
            xmllint();
        }
        const auto start = Clock::now();
        const bool loaded = db.LoadFile(path);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!xmllintFirst) {
            xmllint();
        }
        if (!loaded) {
            state.SkipWithError("the database did not load");
            break;
        }
        if (peakKilobytes < 0) {
            state.SkipWithError("xmllint failed (is it installed?)");
            break;
        }
        state.SetIterationTime(seconds);
        loads.push_back(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
    state.counters["xmllint_peak_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
    if (!loads.empty()) {
        state.counters["load_median_ms"] = 1000 * Median(loads);
        state.counters["xmllint_median_ms"] = 1000 * Median(xmllints);
        state.counters["xmllint_to_load"] = Median(xmllints) / Median(loads);
    }
}

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return 0;
}

// The child's side of BM_LoadPeakMemory: loads the file once and prints how
// far the peak resident memory rose above the peak before the load.
int LoadPeak(const char* path) {
    test::SilentUserMessages messages;
    CDirectoryDatabase db(messages); // libxml2 set up, as in the program
    const long idle = StatusKilobytes("VmHWM");
    if (!db.LoadFile(path)) {
        return 1;
    }
    std::vector<std::string> names;
    db.GetDirectoryNames(names);
    names = std::vector<std::string>();
    const long loaded = StatusKilobytes("VmHWM");
    std::printf("%ld %ld\n", idle, loaded - idle);
    return 0;
}

std::map<int, std::pair<double, double>>& PeakFigures() {
    static std::map<int, std::pair<double, double>> figures; // count -> growth MB, file MB
    return figures;
}

// The peak memory of one load in a fresh process of this program.
void BM_LoadPeakMemory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string& path = Databases().Path(count);
    long idle = 0;
    long growth = 0;
    for (auto _ : state) {
        std::string output;
        if (RunToEnd({"/proc/self/exe", "--load-peak", path}, &output) < 0) {
            state.SkipWithError("the load failed");
            break;
        }
        std::istringstream(output) >> idle >> growth;
    }
    const double fileMegabytes = static_cast<double>(fs::file_size(path)) / (1 << 20);
    const double growthMegabytes = static_cast<double>(growth) / 1024.0;
    state.counters["idle_peak_MB"] = static_cast<double>(idle) / 1024.0;
    state.counters["peak_growth_MB"] = growthMegabytes;
    state.counters["file_MB"] = fileMegabytes;
    state.counters["growth_per_file_byte"] = growthMegabytes / fileMegabytes;
    PeakFigures()[count] = {growthMegabytes, fileMegabytes};
}

void BM_GetDirectoryNames(benchmark::State& state) {
    CDirectoryDatabase& db = LoadedDatabase(static_cast<int>(state.range(0)));
    std::vector<std::string> names;
    for (auto _ : state) {
        db.GetDirectoryNames(names);
        benchmark::DoNotOptimize(names.data());
    }
}

// Which directory a per-directory query asks for.
std::string Target(benchmark::State& state, bool last) {
    return DirectoryName(last ? static_cast<int>(state.range(0)) - 1 : 0);
}

void SubmitPage(benchmark::State& state, bool last) {
    CDirectoryDatabase& db = LoadedDatabase(static_cast<int>(state.range(0)));
    const std::string name = Target(state, last);
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.GetDirectorySubmitPage(name, kCategory, kSubcategory));
    }
}

void Items(benchmark::State& state, bool last) {
    CDirectoryDatabase& db = LoadedDatabase(static_cast<int>(state.range(0)));
    const std::string name = Target(state, last);
    for (auto _ : state) {
        std::vector<DirectoryItem> items;
        db.GetDirectoryItems(name, kCategory, kSubcategory, items);
        benchmark::DoNotOptimize(items.data());
    }
}

void BM_SubmitPageFirst(benchmark::State& state) {
    SubmitPage(state, false);
}
void BM_SubmitPageLast(benchmark::State& state) {
    SubmitPage(state, true);
}
void BM_ItemsFirst(benchmark::State& state) {
    Items(state, false);
}
void BM_ItemsLast(benchmark::State& state) {
    Items(state, true);
}

#define VANTOREL_SIZES Arg(1000)->Arg(10000)->Arg(50000)

BENCHMARK(BM_LoadFile)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
// Nine loads of the largest file, each beside xmllint's, for the medians.
BENCHMARK(BM_LoadAgainstXmllint)->Arg(50000)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPeakMemory)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDirectoryNames)->VANTOREL_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitPageFirst)->VANTOREL_SIZES;
BENCHMARK(BM_SubmitPageLast)->VANTOREL_SIZES;
BENCHMARK(BM_ItemsFirst)->VANTOREL_SIZES;
BENCHMARK(BM_ItemsLast)->VANTOREL_SIZES;

// The figures the goals speak of, from this run.
void PrintComparison() {
    for (const auto& [count, figures] : PeakFigures()) {
        std::printf("peak memory of the load of %d directories: %.1f MB above the idle peak, %.2fx the file's "
                    "%.1f MB\n",
                    count, figures.first, figures.first / figures.second, figures.second);
    }
    const std::vector<double>& load = Timings()["load 50000"];
    const std::vector<double>& xmllint = Timings()["xmllint 50000"];
    if (!load.empty() && !xmllint.empty()) {
        std::printf("load of 50000 directories: median %.3f s over %zu runs; xmllint --noout: median %.3f s over "
                    "%zu runs; the load is %.1fx faster\n",
                    Median(load), load.size(), Median(xmllint), xmllint.size(), Median(xmllint) / Median(load));
    }
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load-peak") == 0) {
        return vantorel::LoadPeak(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vantorel::PrintComparison();
    return 0;
}
