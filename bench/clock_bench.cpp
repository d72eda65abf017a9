// The Clock page on large tables: up to 100,000 clocks with every kind of
// start and stop condition, half of them labelled, loaded from a section.
//
// Every case reports items = rows, so the time per item is the time per row;
// the 10,000 and 100,000 row cases together show the growth (generation and
// load should read N; an edit or a move should not grow with N at all).
//   pulsebook_bench --benchmark_filter=Clock
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/page_bench.h"
#include "core/module.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "sheets/clock/clock_page.h"

namespace pulsebook {
namespace {

CDeviceDescription BenchDevice() {
    CDeviceDescription d;
    d.name = "BENCH";
    d.properties = {{kPropProgramHigh, 0x1FFF}};
    for (unsigned kind : {7u, 8u})
        for (int i = 0; i < 8; ++i) d.stimNames[kind].push_back("RB" + std::to_string(i));
    d.symbols = {{"main", 6, 0}, {"isr", 6, 0}};
    return d;
}

// The section text of `rows` clocks; every other one is labelled.
std::string SectionText(int rows) {
    static const char* const kBegins[] = {"Always", "100 ic", "40 ic+", "PC = main", "RB1 is High", "PC = 01F4"};
    static const char* const kEnds[] = {"Never", "500 ic", "60 ic+", "PC = isr", "RB2 is Low"};
    std::string text = "## CLOCK\n";
    for (int r = 0; r < rows; ++r) {
        text += (r % 2 ? "" : "c" + std::to_string(r)) + "\n";
        text += "RB" + std::to_string(r % 8) + "\n";
        text += std::string(kBegins[r % 6]) + "\n" + kEnds[r % 5] + "\n";
        text += (r % 3 ? "Low\n" : "High\n");
        text += std::to_string(1 + r % 7) + "\n" + std::to_string(1 + r % 5) + "\n";
        text += (r % 4 ? "" : "clock \"" + std::to_string(r) + "\"") + "\n--\n";
    }
    return text + "&\n";
}

struct CBench {
    explicit CBench(int rows) : host(CBenchHost::Create(BenchDevice())), section(SectionText(rows)) {
        module.stimCtrl = host->StimCtrl();
        module.ui = &ui;
        module.device.programHigh = 0x1FFF;
        module.device.programDigits = 4;
        module.codeSymbols.Append("main");
        module.codeSymbols.Append("isr");
        page = std::make_unique<CClockPage>(module, module, module, module.unnamedClocks);
        page->Create();
        Load();
    }
    void Load() {
        CLineReader in(section);
        page->LoadSection(in, SectionLayout::ClockCurrent);
    }

    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    CModule module;
    std::string section;
    std::unique_ptr<CClockPage> page;
};

void Finish(benchmark::State& state) { bench::FinishRows(state); }

void BM_ClockGenerate(benchmark::State& state) { bench::GeneratePage<CBench>(state); }

void BM_ClockGenerateWide(benchmark::State& state) { bench::GeneratePage<CBench, CWideTextWriter>(state); }

void BM_ClockLoad(benchmark::State& state) { bench::LoadPage<CBench>(state); }

void BM_ClockSave(benchmark::State& state) { bench::SavePage<CBench>(state); }

// A label typed into the last row, checked against every label of the table.
void BM_ClockEditLabel(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.page->Sheet().Grid();
    const int last = b.page->LastUsedRow();
    grid.UserMoveTo(last, CClockPage::kColLabel);
    int n = 0;
    for (auto _ : state) grid.UserEdit(last, CClockPage::kColLabel, "fresh" + std::to_string(++n % 64));
    Finish(state);
}

// Moving between two complete rows at the end of the table, with the groups
// following the row entered.
void BM_ClockMoveBetweenRows(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.page->Sheet().Grid();
    const int last = b.page->LastUsedRow();
    int n = 0;
    for (auto _ : state) grid.UserMoveTo(last - (++n % 2), CClockPage::kColLowCycles);
    Finish(state);
}

#define CLOCK_SIZES Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ClockGenerate)->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_ClockGenerateWide)->UseRealTime()->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_ClockLoad)->CLOCK_SIZES;
BENCHMARK(BM_ClockSave)->CLOCK_SIZES;
BENCHMARK(BM_ClockEditLabel)->CLOCK_SIZES;
BENCHMARK(BM_ClockMoveBetweenRows)->CLOCK_SIZES;

}  // namespace
}  // namespace pulsebook
