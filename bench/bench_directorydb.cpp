// Loading and querying generated directory databases of growing size. The
// per-directory queries are measured for the first and the last directory:
// with the name index their cost must not grow with the directory's position.
//
// Set VANTOREL_BENCH_DATABASE_DIR to keep the generated files in that folder,
// e.g. to time `xmllint --noout` on the very same files.
#include "directorydb/CDirectoryDatabase.h"
#include "platform/UserMessages.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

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
    static SilentUserMessages messages;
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

void BM_LoadFile(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string& path = Databases().Path(count);
    SilentUserMessages messages;
    CDirectoryDatabase db(messages);
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.LoadFile(path));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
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

BENCHMARK(BM_LoadFile)->VANTOREL_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDirectoryNames)->VANTOREL_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitPageFirst)->VANTOREL_SIZES;
BENCHMARK(BM_SubmitPageLast)->VANTOREL_SIZES;
BENCHMARK(BM_ItemsFirst)->VANTOREL_SIZES;
BENCHMARK(BM_ItemsLast)->VANTOREL_SIZES;

} // namespace
} // namespace vantorel

BENCHMARK_MAIN();
