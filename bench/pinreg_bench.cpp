// The Pin / Register Actions page on large tables: 16 signal columns (pins,
// bit fields, registers and a port register that is rewritten on output) and
// up to 100,000 rows in shuffled time order, with equal times among them.
//
// Every case reports items = rows, so the time per item is the time per row;
// the 10,000 and 100,000 row cases together show the growth (the complexity
// line should read N or N lgN).
//   pulsebook_bench --benchmark_filter=PinReg
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/page_bench.h"
#include "component/pulsebook_dlg.h"
#include "core/module.h"
#include "host/bench/bench_embedding.h"
#include "sheets/pinreg/pinreg_page.h"

namespace pulsebook {
namespace {

constexpr int kSignals = 16;

CDeviceDescription BenchDevice() { return bench::SignalBenchDevice(); }
std::vector<std::string> ColumnNames() { return bench::SignalColumnNames(); }

// The section text of a table of `rows` rows, repeat on, restarting at item 3.
std::string SectionText(int rows) {
    std::vector<int> times(static_cast<size_t>(rows));
    std::iota(times.begin(), times.end(), 0);
    for (int& t : times) t = t / 2 * 10;  // pairs of equal times
    std::mt19937 rng(11);
    std::shuffle(times.begin(), times.end(), rng);

    std::string text = "## PINREGACTIONS\ncyc\n5\n3\n";
    for (const std::string& name : ColumnNames()) text += name + "\n";
    text += "--\n";
    static const char* const kValues[kSignals] = {"1",  "0",  "X", "1",  "0",  "1",   "",  "0",
                                                  "3F", "A0", "X", "07", "A5", "101", "1", "9"};
    for (int r = 0; r < rows; ++r) {
        text += std::to_string(times[static_cast<size_t>(r)]) + "\n";
        for (int c = 0; c < kSignals; ++c) {
            text += kValues[(c + r) % kSignals];
            text += '\n';
        }
        text += "--\n";
    }
    text += "&\n";
    return text;
}

// The page alone inside the component, embedded in the bench host.
struct CBench {
    explicit CBench(int rows)
        : embedding({.device = BenchDevice()},
                    [this](IUiServices& ui) -> ObjectPtr {
                        return CPulsebookDlg::Create(ui, [this](PageId id, CModule& m) -> std::unique_ptr<IStimPage> {
                            if (id != PageId::PinReg) return nullptr;
                            auto made = std::make_unique<CPinRegActionsPage>(m, m);
                            page = made.get();
                            return made;
                        });
                    }),
          module(embedding.As<CPulsebookDlg>()->Module()),
          section(SectionText(rows)) {
        Load();
    }
    void Load() {
        CLineReader in(section);
        page->LoadSection(in, SectionLayout::PinRegCurrent);
    }

    CPinRegActionsPage* page = nullptr;  // made while the component embeds
    CBenchEmbedding embedding;
    CModule& module;
    std::string section;
};

// Into the writer a KDX file is written with, and into the wide one Apply uses.
void BM_PinRegGenerate(benchmark::State& state) { bench::GeneratePage<CBench, CLargeTextWriter>(state); }
void BM_PinRegGenerateWide(benchmark::State& state) { bench::GeneratePage<CBench, CWideTextWriter>(state); }

void BM_PinRegLoad(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) b.Load();
    bench::FinishRows(state);
}

void BM_PinRegSave(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CStringWriter out;
        b.page->SaveSection(out);
        benchmark::DoNotOptimize(out.Text().data());
    }
    bench::FinishRows(state);
}

void BM_PinRegRestartList(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) b.page->RefreshRestartList();
    bench::FinishRows(state);
}

// One typed time: its normalisation, the row supply and the restart list.
// Each time is new to the table and lands anywhere in the list; the time it
// replaces leaves it.
void BM_PinRegEditTime(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.page->Sheet().Grid();
    const int64_t times = state.range(0) / 2;  // the table's times are 0, 10, 20, ... in pairs
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        const int64_t time = (n * 7919) % times * 10 + 5;
        grid.UserEdit(CPinRegActionsPage::kFirstDataRow + static_cast<int>(n % 100), 0, std::to_string(time));
    }
    bench::FinishRows(state);
}

// Delete Row in the middle of the table, with the restart list kept current.
void BM_PinRegDeleteRow(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.page->Sheet().Grid();
    const int middle = CPinRegActionsPage::kFirstDataRow + static_cast<int>(state.range(0)) / 2;
    for (auto _ : state) {
        grid.SetCurrentCell(middle, 0);
        b.page->DeleteCurrentRow();
    }
    bench::FinishRows(state);
}

// The picker's answer reversing all 16 columns: every row's cells move.
void BM_PinRegReorderColumns(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    struct CReverse : IModuleServices {
        std::optional<std::string> ProjectDirectory() override { return std::nullopt; }
        void FocusAdvancedButton() override {}
        void FilesWritten() override {}
        bool AttachKdxFile(const std::string&) override { return false; }
        bool DetachKdxFile() override { return false; }
        bool PickSignals(std::vector<CSignalEntry>& signals) override {
            std::reverse(signals.begin(), signals.end());
            return true;
        }
    } reverse;
    IModuleServices* component = b.module.services;
    b.module.services = &reverse;
    CGrid& grid = b.page->Sheet().Grid();
    for (auto _ : state) grid.UserClick(2, b.page->AddSignalsColumn());
    b.module.services = component;  // `reverse` is gone before the component lets go
    bench::FinishRows(state);
}

#define PINREG_SIZES Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PinRegGenerate)->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_PinRegGenerateWide)->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_PinRegLoad)->PINREG_SIZES;
BENCHMARK(BM_PinRegSave)->PINREG_SIZES;
BENCHMARK(BM_PinRegRestartList)->PINREG_SIZES;
BENCHMARK(BM_PinRegEditTime)->PINREG_SIZES;
BENCHMARK(BM_PinRegReorderColumns)->PINREG_SIZES;
BENCHMARK(BM_PinRegDeleteRow)->PINREG_SIZES;

}  // namespace
}  // namespace pulsebook
