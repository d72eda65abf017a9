// Parse and check of the big workbook's testbench (bench/big_workbook.h,
// 100,000 rows: about 40 MB of KDX), against the floor of reading the text
// from its file, both in the same run:
//  - KdxCompile: CompileKdx of the text already in memory; counters MB_per_s
//    (target: 100 or more) and x_floor (compile time over the read time);
//  - KdxParse: the parse alone, to see what the checker adds.
// Peak memory is a property of a fresh process: tools/kdx-perf.sh measures it
// with pulsebook_perf.
//   pulsebook_bench --benchmark_filter=Kdx
#include <benchmark/benchmark.h>
#include <stdexcept>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench/big_workbook.h"
#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"
#include "host/sim/device_facts.h"
#include "kdx/compile.h"
#include "kdx/parser.h"
#include "platform/file_io.h"

namespace pulsebook {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kDevice = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json";

// The testbench of the big workbook of `rows` rows, as Apply hands it over,
// in a file of its own.
struct CBigTestbench {
    explicit CBigTestbench(int rows)
        : folder(std::filesystem::temp_directory_path() /
                 ("pulsebook-bench-kdx-" + std::to_string(::getpid()) + "-" + std::to_string(rows))) {
        std::filesystem::create_directories(folder);
        const std::string book = (folder / "big.sbs").string();
        if (!WriteFileAtomic(book, BigPinRegWorkbook(rows))) throw std::runtime_error("cannot write " + book);
        CBenchEmbedding embedding({.device = kDevice},
                                  [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
        auto& component = *embedding.As<CPulsebookDlg>();
        if (LoadWorkbook(component.Module(), book)) component.Dialog().ApplyCommand();
        if (const auto& text = embedding.Host().AttachedBuffer())
            if (!WriteFileAtomic(File(), *text)) throw std::runtime_error("cannot write " + File());
    }
    ~CBigTestbench() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string File() const { return (folder / "big.kdx").string(); }
    std::filesystem::path folder;
};

double ReadFloor(const std::string& path) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        auto block = ReadWholeFileBlock(path);
        benchmark::DoNotOptimize(block ? block->View().data() : nullptr);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

template <class F>
void Measure(benchmark::State& state, F&& run) {
    const CBigTestbench bench(static_cast<int>(state.range(0)));
    const auto block = ReadWholeFileBlock(bench.File());
    if (!block || block->View().empty()) {
        state.SkipWithError("no testbench was written");
        return;
    }
    const kdx::CDeviceFacts facts = DeviceFactsOf(LoadDeviceFile(kDevice));
    const std::string_view text = block->View();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!run(text, facts)) state.SkipWithError("the testbench has faults");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["MB_per_s"] = static_cast<double>(text.size()) / 1e6 / each;
    state.counters["x_floor"] = each / ReadFloor(bench.File());
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_KdxCompile(benchmark::State& state) {
    Measure(state, [](std::string_view text, const kdx::CDeviceFacts& facts) {
        const kdx::CCompileResult r = kdx::CompileKdx(text, "big.kdx", facts);
        return r.Ok();
    });
}

void BM_KdxParse(benchmark::State& state) {
    Measure(state, [](std::string_view text, const kdx::CDeviceFacts&) {
        kdx::CDiagnostics diagnostics;
        auto program = kdx::ParseKdx(text, "big.kdx", diagnostics);
        benchmark::DoNotOptimize(program.get());
        return diagnostics.empty();
    });
}

BENCHMARK(BM_KdxCompile)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KdxParse)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pulsebook
