// Loading and saving a large state file (1,000 profiles with 1,000 sent marks
// each), against reading and writing the same bytes with plain stdio.

#include "profiles/StateFile.h"
#include "profiles/StateFileOps.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vantorel::CProfile;
using vantorel::CProfileList;

constexpr int kProfiles = 1000;
constexpr int kSentPerProfile = 1000;

CProfileList LargeList() {
    CProfileList list;
    for (int p = 0; p < kProfiles; ++p) {
        CProfile profile;
        profile.m_strName = "Profile " + std::to_string(p);
        profile.m_strUrl = "https://www.example" + std::to_string(p) + ".org/";
        profile.m_strLinkTitle = "Example site number " + std::to_string(p);
        profile.m_strDescription = "A site that sells hand-made examples of every kind, delivered worldwide.";
        profile.m_strCategory = "Shopping";
        profile.m_strSubcategory = "Crafts";
        profile.m_strKeywords = "examples, hand-made, crafts, gifts";
        profile.m_strEmail = "owner" + std::to_string(p) + "@example.org";
        profile.m_strFirstName = "Ada";
        profile.m_strLastName = "Lovelace";
        for (int d = 0; d < kSentPerProfile; ++d) {
            profile.m_sentDirectories.insert("Web Directory " + std::to_string(d * 7919 % 100000) + " Links");
        }
        list.AddProfile(profile);
    }
    return list;
}

struct Fixture {
    BenchFolder folder;
    CProfileList list = LargeList();
    fs::path stateFile = folder.Path() / "sv.dat";
    fs::path plainFile = folder.Path() / "plain.dat";
    std::string bytes;

    Fixture() {
        std::string error;
        if (!vantorel::WriteStateFile(stateFile, "Profile 0", list, error)) {
            throw std::runtime_error(error);
        }
        // Save what a load gave, as the program does: the names then lie in
        // memory in the order the file lists them.
        std::string name;
        list = CProfileList();
        if (!vantorel::ReadStateFile(stateFile, name, list)) {
            throw std::runtime_error("cannot read " + stateFile.string());
        }
        bytes.resize(fs::file_size(stateFile));
        std::FILE* file = std::fopen(stateFile.c_str(), "rb");
        const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        if (read != bytes.size()) {
            throw std::runtime_error("short read");
        }
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void Report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().bytes.size()));
    state.counters["file_MB"] = static_cast<double>(Data().bytes.size()) / 1e6;
}

void BM_ReadStateFile(benchmark::State& state) {
    for (auto _ : state) {
        auto* list = new CProfileList;
        std::string name;
        if (!vantorel::ReadStateFile(Data().stateFile, name, *list) || list->Profiles().size() != kProfiles) {
            state.SkipWithError("load failed");
        }
        state.PauseTiming(); // freeing a million names is not part of loading them
        delete list;
        state.ResumeTiming();
    }
    Report(state);
}

// Reading the file into memory that is reused every time: the cost of the
// bytes alone.
void BM_FreadSameBytes(benchmark::State& state) {
    std::string buffer(Data().bytes.size(), '\0');
    for (auto _ : state) {
        std::FILE* file = std::fopen(Data().stateFile.c_str(), "rb");
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
    }
    Report(state);
}

// Reading the file into memory freshly taken from the system, as a program
// that loads a file at start-up does.
void BM_FreadSameBytesFreshBuffer(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[Data().bytes.size()]);
        std::FILE* file = std::fopen(Data().stateFile.c_str(), "rb");
        const std::size_t read = std::fread(buffer.get(), 1, Data().bytes.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
    Report(state);
}

// The floor under any loader: building the same million names in the same
// sets by copying a list that is already in memory.
void BM_CopyListInMemory(benchmark::State& state) {
    for (auto _ : state) {
        auto* copy = new CProfileList(Data().list);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        delete copy;
        state.ResumeTiming();
    }
    Report(state);
}

void BM_WriteStateFile(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        if (!vantorel::WriteStateFile(Data().stateFile, "Profile 0", Data().list, error)) {
            state.SkipWithError(error.c_str());
        }
    }
    Report(state);
}

// The same writer with the flush to disk left out: the cost of the format and
// the temporary file alone.
void BM_WriteStateFileWithoutSync(benchmark::State& state) {
    vantorel::StateFileOps ops = vantorel::SystemStateFileOps();
    ops.sync = [](int) { return 0; };
    std::string error;
    for (auto _ : state) {
        if (!vantorel::WriteStateFileWith(ops, Data().stateFile, "Profile 0", Data().list, error)) {
            state.SkipWithError(error.c_str());
        }
    }
    Report(state);
}

void WritePlain(bool sync) {
    std::FILE* file = std::fopen(Data().plainFile.c_str(), "wb");
    std::fwrite(Data().bytes.data(), 1, Data().bytes.size(), file);
    if (sync) {
        std::fflush(file);
        ::fsync(::fileno(file));
    }
    std::fclose(file);
}

void BM_FwriteSameBytes(benchmark::State& state) {
    for (auto _ : state) {
        WritePlain(false);
    }
    Report(state);
}

void BM_FwriteFsyncSameBytes(benchmark::State& state) {
    for (auto _ : state) {
        WritePlain(true);
    }
    Report(state);
}

// The data are built once, before the first benchmark starts its clock.
const bool kDataReady = (Data(), true);

BENCHMARK(BM_ReadStateFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadSameBytesFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyListInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStateFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteFsyncSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStateFileWithoutSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
