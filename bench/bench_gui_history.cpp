// Opening the History window on 100,000 records against filling a plain
// Gtk::ListStore with the same rows. Each iteration does both in turn, so they
// meet the same load on a shared machine; the counters give their medians and
// the ratio.
//
// The window's span: making the window, handing it the rows (SetRows: the
// model with its filter and sort, the count, the profile filter's entries),
// showing it and running the main loop until its first frame is drawn.
// The plain fill's span: a Gtk::ListStore with the window's columns, one
// appended row per record with the same cell values (the date formatted as
// the window shows it, every text as a Glib::ustring), nothing attached to
// it. Run on a display (xvfb-run -a).
#include "history/HistoryWindow.h"
#include "history/HistoryReport.h"

#include "BenchGtkMain.h"
#include "BenchMedian.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;

std::vector<HistoryRow> Rows() {
    std::vector<AttemptRecord> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        records.push_back(AttemptRecord{1700000000 + 37 * i, "Profile " + std::to_string(i % 20),
                                        "Web Directory " + std::to_string(i),
                                        "https://dir" + std::to_string(i) + ".example/submit.php?cat=12",
                                        i % 3 == 0 ? AttemptOutcome::Sent : AttemptOutcome::NotConfirmed,
                                        "https://dir" + std::to_string(i) + ".example/thanks.html"});
    }
    return BuildHistoryRows(records, CProfileList());
}

// The columns the History window's model holds.
class Columns : public Gtk::TreeModelColumnRecord {
public:
    Columns() {
        add(index);
        add(sortTime);
        add(date);
        add(profile);
        add(directory);
        add(outcome);
        add(address);
    }
    Gtk::TreeModelColumn<int> index;
    Gtk::TreeModelColumn<gint64> sortTime;
    Gtk::TreeModelColumn<Glib::ustring> date;
    Gtk::TreeModelColumn<Glib::ustring> profile;
    Gtk::TreeModelColumn<Glib::ustring> directory;
    Gtk::TreeModelColumn<Glib::ustring> outcome;
    Gtk::TreeModelColumn<Glib::ustring> address;
};

double PlainFillSeconds(const std::vector<HistoryRow>& rows) {
    const auto start = Clock::now();
    Columns columns;
    Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(columns);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HistoryRow& shown = rows[i];
        Gtk::TreeModel::Row row = *store->append();
        row[columns.index] = static_cast<int>(i);
        row[columns.sortTime] = shown.time ? *shown.time : INT64_MIN;
        row[columns.date] = FormatLocalTime(shown.time);
        row[columns.profile] = shown.profile;
        row[columns.directory] = shown.directory;
        row[columns.outcome] = shown.outcome;
        row[columns.address] = shown.address;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (store->children().size() != rows.size()) {
        throw std::runtime_error("the plain store lost rows");
    }
    return seconds;
}

// Seconds until the window's first frame is drawn; false in drawn when it
// never was. filled: the seconds until SetRows returned.
double OpenWindowSeconds(Gtk::Window& parent, const std::vector<HistoryRow>& rows, bool& drawn, double& filled) {
    const auto start = Clock::now();
    HistoryWindow window(parent, {}, nullptr);
    window.SetRows(rows, {}, "");
    filled = std::chrono::duration<double>(Clock::now() - start).count();
    drawn = PresentUntilDrawn(window, window.View(), start);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    window.hide();
    return seconds;
}

void BM_OpenHistoryWindow(benchmark::State& state) {
    const std::vector<HistoryRow> rows = Rows();
    Gtk::Window parent;
    std::vector<double> windowSeconds, plainSeconds, filledSeconds;
    for (auto _ : state) {
        plainSeconds.push_back(PlainFillSeconds(rows));
        bool drawn = false;
        double filled = 0;
        const double seconds = OpenWindowSeconds(parent, rows, drawn, filled);
        filledSeconds.push_back(filled);
        if (!drawn) {
            state.SkipWithError("the window was not drawn");
            break;
        }
        state.SetIterationTime(seconds);
        windowSeconds.push_back(seconds);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    state.counters["rows"] = kRecords;
    if (!windowSeconds.empty()) {
        state.counters["window_median_ms"] = Median(windowSeconds) * 1000.0;
        state.counters["set_rows_median_ms"] = Median(filledSeconds) * 1000.0;
        state.counters["plain_store_median_ms"] = Median(plainSeconds) * 1000.0;
        state.counters["window_to_plain"] = Median(windowSeconds) / Median(plainSeconds);
    }
}
BENCHMARK(BM_OpenHistoryWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithGtk(argc, argv);
}
