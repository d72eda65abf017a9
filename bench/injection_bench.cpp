// The Register Injection page on large tables: up to 100,000 rows of every
// kind (PC rows on SFRs, variables and bare addresses at their own PC
// values, Demand rows on addresses, one message row in a thousand).
//
// Every case reports items = rows, so the time per item is the time per row;
// the 10,000 and 100,000 row cases together show the growth (the complexity
// line should read N). Edits read no other rows: what they check is indexed.
//   pulsebook_bench --benchmark_filter=Injection
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/page_bench.h"
#include "core/module.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "sheets/injection/injection_page.h"

namespace pulsebook {
namespace {

constexpr int kMessageRegisters = 100;

CDeviceDescription BenchDevice() {
    CDeviceDescription d;
    d.name = "BENCH";
    for (int i = 0; i < 4; ++i) d.sfrs.push_back({"REG" + std::to_string(i), 0x20u + i, 120, 8});
    for (int i = 0; i < kMessageRegisters; ++i) d.sfrs.push_back({"MSG" + std::to_string(i), 0x100u + i, 120, 8});
    return d;
}

std::string Hex(unsigned v) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), kDigits[v % 16]);
        v /= 16;
    } while (v);
    return s;
}

// Every seventh row's PC value is a code label of its own.
std::string CodeLabel(int row) { return "f" + std::to_string(row); }

// One record of the current layout.
void AddRecord(std::string& text, const std::string& label, const std::string& reg, const std::string& trigger,
               const std::string& pc, const std::string& file, const std::string& format) {
    for (const std::string* line : {&label, &reg, &trigger, &pc}) text += *line + "\n";
    text += "8\n" + file + "\n" + format + "\nYes\n(optional)\n--\n";
}

std::string SectionText(int rows) {
    std::string text = "## STIMULUSFILE\n";
    for (int r = 0; r < rows; ++r) {
        const std::string label = r % 3 == 0 ? "inj" + std::to_string(r) : "(optional)";
        const std::string file = "data" + std::to_string(r % 50) + ".txt";
        if (r % 1000 == 999) {
            AddRecord(text, label, "MSG" + std::to_string(r / 1000 % kMessageRegisters), "Message", "", file, "Pkt");
        } else if (r % 10 == 5) {
            AddRecord(text, label, Hex(0x10000u + static_cast<unsigned>(r)), "Demand", "", file, "Dec");
        } else {
            static const char* const kRegs[] = {"REG0", "REG1", "REG2", "REG3", "count", "total", "2F"};
            // Each row its own PC value, so that no two rows clash.
            const std::string pc = r % 7 == 0 ? CodeLabel(r) : Hex(static_cast<unsigned>(r));
            AddRecord(text, label, kRegs[r % 7], "PC = ", pc, file, "Hex");
        }
    }
    return text + "&\n";
}

struct CBench {
    explicit CBench(int rows) : host(CBenchHost::Create(BenchDevice())), section(SectionText(rows)) {
        module.stimCtrl = host->StimCtrl();
        module.ui = &ui;
        CDeviceData& d = module.device;
        d.dataWordWidth = 1;
        d.defaultWidthText = "1";
        d.programHigh = 0xFFFFF;
        d.programDigits = 5;
        d.dataHigh = 0xFFFFF;
        d.dataDigits = 5;
        for (int i = 0; i < 4; ++i) {
            for (unsigned kind : {kKindInjection, kKindPcTrigger, kKindOnDemand})
                module.signalLists[kind].Append("REG" + std::to_string(i));
        }
        for (int i = 0; i < kMessageRegisters; ++i) {
            for (unsigned kind : {kKindInjection, kKindMessage})
                module.signalLists[kind].Append("MSG" + std::to_string(i));
        }
        for (int r = 0; r < rows; r += 7) module.codeSymbols.Append(CodeLabel(r));
        module.dataSymbols.Append("count");
        module.dataSymbols.Append("total");
        module.combinedInjection.Build(module.Signals(kKindInjection), module.dataSymbols);
        page = std::make_unique<CRegInjectionPage>(module, module, module);
        page->Create();
        page->SetRandomSource(&seeds);
        Load();
    }
    // An edit the page refused would measure nothing.
    static void Edited(benchmark::State& state, bool done) {
        if (!done) state.SkipWithError("the edit was refused");
    }
    void Load() {
        CLineReader in(section);
        page->LoadSection(in, SectionLayout::InjectionCurrent);
    }

    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    CModule module;
    std::string section;
    CPseudoRandom seeds{1};
    std::unique_ptr<CRegInjectionPage> page;
};

void Finish(benchmark::State& state) { bench::FinishRows(state); }

void BM_InjectionGenerate(benchmark::State& state) { bench::GeneratePage<CBench>(state); }

void BM_InjectionGenerateWide(benchmark::State& state) { bench::GeneratePage<CBench, CWideTextWriter>(state); }

void BM_InjectionLoad(benchmark::State& state) { bench::LoadPage<CBench>(state); }

void BM_InjectionSave(benchmark::State& state) { bench::SavePage<CBench>(state); }

// The configuration unit's questions: the code labels and variables the rows use.
void BM_InjectionCollect(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        LabelSet labels, symbols;
        b.page->CollectCodeLabels(labels);
        b.page->CollectDataSymbols(symbols);
        benchmark::DoNotOptimize(labels.size() + symbols.size());
    }
    Finish(state);
}

// A typed PC value: its normalisation, and the register check of the row left.
void BM_InjectionEditPcValue(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.page->Sheet().Grid();
    int n = 0;
    for (auto _ : state) {
        ++n;
        // PC values of their own, inside the program range however many edits are made.
        CBench::Edited(state, grid.UserEdit(1 + n % 100 * 10, CRegInjectionPage::kColPcValue,
                                            Hex(0x80000u + static_cast<unsigned>(n % 0x70000))));
    }
    Finish(state);
}

// A typed label: the uniqueness check over the rows.
void BM_InjectionEditLabel(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.page->Sheet().Grid();
    int n = 0;
    for (auto _ : state) {
        ++n;
        CBench::Edited(state, grid.UserEdit(2 + n % 2, CRegInjectionPage::kColLabel, "fresh" + std::to_string(n)));
    }
    Finish(state);
}

#define INJECTION_SIZES Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_InjectionGenerate)->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_InjectionGenerateWide)->UseRealTime()->PULSEBOOK_GENERATION_SIZES;
BENCHMARK(BM_InjectionLoad)->INJECTION_SIZES;
BENCHMARK(BM_InjectionSave)->INJECTION_SIZES;
BENCHMARK(BM_InjectionCollect)->INJECTION_SIZES;
BENCHMARK(BM_InjectionEditPcValue)->INJECTION_SIZES;
BENCHMARK(BM_InjectionEditLabel)->INJECTION_SIZES;

}  // namespace
}  // namespace pulsebook
