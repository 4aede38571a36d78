// Opening the Status window on 50,000 directories against filling a plain
// Gtk::ListStore with the same rows. Each iteration does both in turn, so they
// meet the same load on a shared machine; the counters give their medians and
// the ratio.
//
// The window's span: making the window, handing it the tables (SetTables: the
// statuses' model with its filter and sort, and the counts; the Yield tab's
// rows are made when that tab is first shown), showing it and running the
// main loop until its first frame is drawn. The plain fill's span: a Gtk::ListStore with
// the status table's columns, one appended row per directory with the same
// cell values (the dates formatted as the window shows them), nothing
// attached to it. Run on a display (xvfb-run -a).
#include "history/HistoryReport.h"
#include "report/StatusWindow.h"

#include "BenchGtkMain.h"
#include "BenchMedian.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using Clock = std::chrono::steady_clock;

constexpr int kDirectories = 50000;
constexpr std::int64_t kNow = 1700000000;

// Every fourth directory not sent; the others pending, live, lost or likely
// rejected in turn, over two profiles.
StatusTables Tables() {
    std::vector<std::string> names;
    std::vector<AttemptRecord> records;
    std::vector<ListingCheckRecord> checks;
    for (int i = 0; i < kDirectories; ++i) {
        names.push_back("Web Directory " + std::to_string(i));
        if (i % 4 == 3) {
            continue;
        }
        const std::int64_t sent = kNow - (i % 4 == 0 ? 10 : 120) * kSecondsPerDay;
        records.push_back({sent, "Client", names.back(), "", AttemptOutcome::Sent, ""});
        if (i % 4 == 1) {
            checks.push_back({sent + 5 * kSecondsPerDay, "Client", names.back(), ListingFinding::Follow,
                              "https://dir" + std::to_string(i) + ".example/listing.html"});
        }
    }
    CProfileList profiles;
    CProfile client;
    client.m_strName = "Client";
    profiles.AddProfile(client);
    return BuildStatusTables(names, records, checks, profiles, "Client", kNow);
}

class Columns : public Gtk::TreeModelColumnRecord {
public:
    Columns() {
        add(index);
        for (auto& text : texts) {
            add(text);
        }
        for (auto& key : keys) {
            add(key);
        }
    }
    Gtk::TreeModelColumn<int> index;
    Gtk::TreeModelColumn<Glib::ustring> texts[6];
    Gtk::TreeModelColumn<gint64> keys[4];
};

double PlainFillSeconds(const StatusTables& tables) {
    const auto start = Clock::now();
    Columns columns;
    LocalTimeFormatter days;
    Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(columns);
    for (std::size_t i = 0; i < tables.statuses.size(); ++i) {
        const DirectoryStatus& status = tables.statuses[i];
        Gtk::TreeModel::Row row = *store->append();
        row[columns.index] = static_cast<int>(i);
        row[columns.texts[0]] = DirectoryStateName(status.state);
        row[columns.keys[0]] = static_cast<int>(status.state);
        row[columns.texts[1]] = status.directory;
        row[columns.texts[2]] = StatusDetails(status);
        row[columns.keys[1]] = status.ageDays.value_or(-1);
        row[columns.texts[3]] = status.sent ? FormatDay(days.Day(*status.sent)) : std::string();
        row[columns.keys[2]] = status.sent.value_or(0);
        row[columns.texts[4]] = status.firstLive ? FormatDay(days.Day(*status.firstLive)) : std::string();
        row[columns.keys[3]] = status.firstLive.value_or(0);
        row[columns.texts[5]] = status.listingAddress;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (store->children().size() != tables.statuses.size()) {
        throw std::runtime_error("the plain store lost rows");
    }
    return seconds;
}

// Seconds until the window's first frame is drawn; false in drawn when it
// never was.
double OpenWindowSeconds(Gtk::Window& parent, const StatusTables& tables, bool& drawn) {
    const auto start = Clock::now();
    StatusWindow window(parent, {}, nullptr);
    window.SetTables("Client", tables, "");
    drawn = PresentUntilDrawn(window, window.View(), start);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    window.hide();
    return seconds;
}

void BM_OpenStatusWindow(benchmark::State& state) {
    const StatusTables tables = Tables();
    Gtk::Window parent;
    std::vector<double> windowSeconds, plainSeconds;
    for (auto _ : state) {
        plainSeconds.push_back(PlainFillSeconds(tables));
        bool drawn = false;
        const double seconds = OpenWindowSeconds(parent, tables, drawn);
        if (!drawn) {
            state.SkipWithError("the window was not drawn");
            break;
        }
        state.SetIterationTime(seconds);
        windowSeconds.push_back(seconds);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    state.counters["rows"] = kDirectories;
    state.counters["yield_rows"] = static_cast<double>(tables.yield.size());
    if (!windowSeconds.empty()) {
        state.counters["window_median_ms"] = Median(windowSeconds) * 1000.0;
        state.counters["plain_store_median_ms"] = Median(plainSeconds) * 1000.0;
        state.counters["window_to_plain"] = Median(windowSeconds) / Median(plainSeconds);
    }
}
BENCHMARK(BM_OpenStatusWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithGtk(argc, argv);
}
