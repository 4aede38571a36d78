// The success text proposal of Learn This Form on a 2 MB answer page, against
// one memmem pass over the same page (looking for a phrase it does not hold,
// so the whole page is read). The page is what large answer pages are made
// of (see AnswerPage), with the success message at its end. The two run in turn within each
// iteration, so both meet the same load on a shared machine; the counters
// give their medians and the ratio (the goal: at most 5).

#include "learning/SuccessTextProposal.h"

#include "BenchMedian.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vantorel;

constexpr std::size_t kPageBytes = 2u << 20;

const char kSubmissionPage[] = R"(<html><head><title>Submit your site</title></head><body>
<h1>Submit your site</h1><p>Fill in every field below.</p>
<form action="/add" method="post"><input name="url"><input name="title">
<textarea name="description"></textarea><input name="email"><input type="submit"></form>
<p>Powered by LinkList 2.0</p></body></html>)";

// What makes an answer page large: inline scripts and styles around the
// page's text (paragraphs, headings and lists, a tenth of the page), and the
// success message at its end. codeBlock is the size of each script or style:
// a few large bundles, or thousands of small ones (the most tags a page of
// this size can have, where each tag's own cost counts most).
std::string AnswerPage(std::size_t codeBlock) {
    const std::string statement = "function add(a, b) { return a < b ? b - a : a - b; } var label = 'Thank you';\n";
    const std::string rule = ".listing > li { margin: 0 4px; padding: 2px 6px; } .added::after { content: 'x'; }\n";
    std::string script = "<script type=\"text/javascript\">";
    while (script.size() < codeBlock) {
        script += statement;
    }
    script += "</script>\n";
    std::string style = "<STYLE>";
    while (style.size() < codeBlock) {
        style += rule;
    }
    style += "</STYLE>\n";
    const std::string text =
        "<div class=\"entry\"><h3>Category news</h3><p>Our editors review the sites of this category"
        " every week.</p></div>\n<!-- a comment that says nothing of thanks --><ul><li><a href=\"/c/1\">Arts</a>"
        "</li><li><a href=\"/c/2\">Business</a></li></ul>\n";
    std::string page = "<html><head><title>Directory</title></head><body>\n";
    std::size_t textBytes = 0;
    for (std::size_t i = 0; page.size() < kPageBytes - 200; ++i) {
        if (textBytes * 10 < page.size()) {
            page += text;
            textBytes += text.size();
        } else {
            page += i % 2 == 0 ? script : style;
        }
    }
    page += "<p>Thank you, your site was received and will be reviewed.</p></body></html>\n";
    return page;
}

void BM_SuccessTextProposal(benchmark::State& state) {
    const std::string page = AnswerPage(static_cast<std::size_t>(state.range(0)));
    const char kAbsent[] = "a phrase that no page holds";
    std::vector<double> proposalMs;
    std::vector<double> memmemMs;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const void* found = ::memmem(page.data(), page.size(), kAbsent, sizeof kAbsent - 1);
        benchmark::DoNotOptimize(found);
        memmemMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

        start = std::chrono::steady_clock::now();
        const std::string proposal = ProposeSuccessText(kSubmissionPage, page, {"Acme Tools"});
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        if (proposal != "Thank you, your site was received and will be reviewed.") {
            state.SkipWithError(("unexpected proposal: " + proposal).c_str());
            break;
        }
        state.SetIterationTime(elapsed.count() / 1000.0);
        proposalMs.push_back(elapsed.count());
    }
    state.counters["page_MiB"] = static_cast<double>(page.size()) / (1 << 20);
    if (!proposalMs.empty()) {
        state.counters["proposal_median_ms"] = Median(proposalMs);
        state.counters["memmem_median_ms"] = Median(memmemMs);
        state.counters["proposal_to_memmem"] = Median(proposalMs) / Median(memmemMs);
    }
}
// Scripts and styles of 64 KiB each, and of 256 bytes each.
BENCHMARK(BM_SuccessTextProposal)
    ->ArgName("code_block_bytes")
    ->Arg(64 << 10)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
