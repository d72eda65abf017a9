// The Advanced Pin / Register page on large tables: 16 signal columns (pins,
// registers, a port register rewritten on output, bit fields, an unknown
// name), up to 100,000 trigger rows over a tenth as many conditions (pin,
// register, program-counter and "Any" tests), so that every condition is
// waited for by ten triggers and the labels count up to _10.
//
// Every case reports items = trigger rows; the 10,000 and 100,000 row cases
// together show the growth (the complexity line should read N).
//   pulsebook_bench --benchmark_filter=Advanced
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/page_bench.h"
#include "core/module.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "sheets/advanced/advanced_page.h"

namespace pulsebook {
namespace {

constexpr int kSignals = 16;
constexpr int kTriggersPerCondition = 10;

CDeviceDescription BenchDevice() {
    CDeviceDescription d = bench::SignalBenchDevice();
    d.stimNames[kKindSfr] = {"REG0", "REG1", "REG2", "REG3", "PORTB", "PC"};
    d.stimNames[kKindBitField] = {"PORTB.RB", "CTL.MODE", "CTL.EN"};
    return d;
}

std::vector<std::string> ColumnNames() { return bench::SignalColumnNames(); }

// The section of `triggers` trigger rows and a tenth as many conditions.
std::string SectionText(int triggers) {
    const int conditions = std::max(1, triggers / kTriggersPerCondition);
    std::string text = "## ADVPINREGACTIONS\n";
    for (const std::string& name : ColumnNames()) text += name + "\n";
    text += "--\n";
    static const char* const kValues[kSignals] = {"1",  "0",  "X", "1",  "0",  "1",   "",  "0",
                                                  "3F", "A0", "X", "07", "A5", "101", "1", "9"};
    for (int r = 0; r < triggers; ++r) {
        text += r % 7 == 0 ? "2\n" : "1\n";
        text += "COND" + std::to_string(r % conditions + 1) + "\n";
        text += r % 3 == 0 ? "1x\n\n\n" : "Cont\n" + std::to_string(r % 50) + "\ncyc\n";
        for (int c = 0; c < kSignals; ++c) {
            text += kValues[(c + r) % kSignals];
            text += '\n';
        }
        text += "--\n";
    }
    text += "&\n--\n";
    for (int k = 0; k < conditions; ++k) {
        text += "COND" + std::to_string(k + 1) + "\n";
        switch (k % 4) {
            case 0: text += "Pin\nRB" + std::to_string(k % 8) + "\n=\n1\n"; break;
            case 1: text += "SFR\nREG" + std::to_string(k % 4) + "\n>=\n80\n"; break;
            case 2: text += "SFR\nPC\n=\nmain\n"; break;
            default: text += "Any\n\n\n\n"; break;
        }
        text += std::to_string(k % 5) + "\nus\ncondition " + std::to_string(k) + "\n--\n";
    }
    text += "&\n";
    return text;
}

// The older layout with the same number of action records, in groups of ten.
std::string OldSectionText(int records) {
    const int groups = std::max(1, records / kTriggersPerCondition);
    std::string text = "## STIMULUS\n";
    for (const std::string& name : ColumnNames()) text += name + "\nunused\n--\n";
    text += "&\n";
    for (int g = 0; g < groups; ++g) {
        for (int k = 0; k < kTriggersPerCondition; ++k) {
            text += std::to_string(k * 10) + "\nRB" + std::to_string(k % 8) + " <= '1'\nREG1 <= 3F\n--\n";
        }
        text += "&\n";
    }
    text += "--\n";
    for (int g = 0; g < groups; ++g)
        text += "GO" + std::to_string(g) + "\nRB" + std::to_string(g % 8) + " == 1\n100 cycles\ngo\n0\n--\n";
    text += "&\n";
    return text;
}

struct CBench {
    explicit CBench(int rows) : host(CBenchHost::Create(BenchDevice())), section(SectionText(rows)) {
        module.stimCtrl = host->StimCtrl();
        module.ui = &ui;
        module.device.dataWordWidth = 1;
        module.device.programHigh = 0x1FFF;
        module.device.programDigits = 4;
        for (unsigned kind : {kKindPin, kKindSfr, kKindBitField})
            for (const std::string& name : host->Device().stimNames.at(kind)) module.signalLists[kind].Append(name);
        module.codeSymbols.Append("main");
        page = std::make_unique<CAdvPinRegPage>(module, module, module);
        page->Create();
        Load();
    }
    void Load() {
        CLineReader in(section);
        page->LoadSection(in, SectionLayout::AdvancedCurrent);
    }

    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    CModule module;
    std::string section;
    std::unique_ptr<CAdvPinRegPage> page;
};

void Finish(benchmark::State& state) { bench::FinishRows(state); }

void BM_AdvancedGenerate(benchmark::State& state) { bench::GeneratePage<CBench>(state); }

void BM_AdvancedGenerateWide(benchmark::State& state) { bench::GeneratePage<CBench, CWideTextWriter>(state); }

void BM_AdvancedLoad(benchmark::State& state) { bench::LoadPage<CBench>(state); }

void BM_AdvancedSave(benchmark::State& state) { bench::SavePage<CBench>(state); }

void BM_AdvancedConvertOld(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    const std::string old = OldSectionText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CLineReader in(old);
        b.page->LoadSection(in, SectionLayout::AdvancedStimulus);
    }
    Finish(state);
}

// The user's edits on a big table: a trigger's Condition, a value, a
// condition's value and Wait, and moves between rows (a refused one too).
void BM_AdvancedEdits(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& triggers = b.page->Triggers().Grid();
    CGrid& conditions = b.page->Conditions().Grid();
    const int last = b.page->TriggerRowCount() - 1;
    int n = 0;
    for (auto _ : state) {
        ++n;
        const int row = 1 + n % 100;
        triggers.UserEdit(row, CAdvPinRegPage::kTrigCondition, "COND" + std::to_string(n % 50 + 1));
        triggers.UserEdit(row, CAdvPinRegPage::kFirstSignalColumn + 8, std::to_string(n % 256));
        triggers.UserMoveTo(last + 3, CAdvPinRegPage::kTrigType);  // refused: past the filled rows
        conditions.UserEdit(1 + 4 * (n % 20), CAdvPinRegPage::kCondValue, "1");
        conditions.UserEdit(row, CAdvPinRegPage::kCondWait, std::to_string(n % 90));
    }
    // Per edit, not per row: the time should not grow with the table.
    state.SetComplexityN(state.range(0));
}

// The picker's answer reversing all 16 columns: every row's cells move.
void BM_AdvancedReorderColumns(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    struct CReverse : IModuleServices {
        bool PickSignals(std::vector<CSignalEntry>& signals) override {
            std::reverse(signals.begin(), signals.end());
            return true;
        }
    } reverse;
    b.module.services = &reverse;
    CGrid& grid = b.page->Triggers().Grid();
    const auto rect = grid.CellRect(0, CAdvPinRegPage::kFirstSignalColumn);
    for (auto _ : state) {
        grid.UserMouseDown(rect->x + 2, rect->y + 2);
        grid.UserMouseUp(rect->x + 2, rect->y + 2);
    }
    Finish(state);
}

#define ADVANCED_SIZES Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_AdvancedGenerate)->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_AdvancedGenerateWide)->UseRealTime()->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_AdvancedLoad)->ADVANCED_SIZES;
BENCHMARK(BM_AdvancedSave)->ADVANCED_SIZES;
BENCHMARK(BM_AdvancedConvertOld)->ADVANCED_SIZES;
BENCHMARK(BM_AdvancedEdits)->Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdvancedReorderColumns)->ADVANCED_SIZES;

}  // namespace
}  // namespace pulsebook
