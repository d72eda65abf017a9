// The engine: a very long wait costs what a short one costs, and the big
// workbook's testbench (bench/big_workbook.h) runs to the end of its table
// against the floor of generating it.
//  - SimWaitTrillion: load and run a process that waits 10^12 cycles.
//  - SimBigWorkbook: compile (parse, check, lower) and run the testbench to
//    the cycle of its last row; its floor is the in-process generation of the
//    same text (load the workbook, Apply), measured in the same run. Counters:
//    x_floor (compile and run against the floor), run_x_floor (the run alone;
//    target 3), compile_MBps, and the compile's parts: check_ms (parse and
//    check) and lower_ms (the engine's lowering).
//   pulsebook_bench --benchmark_filter=Sim
#include <benchmark/benchmark.h>
#include <stdexcept>

#include <algorithm>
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
#include "platform/file_io.h"
#include "sim/engine.h"
#include "sim/signal_target.h"

namespace pulsebook {
namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::string kDevice = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json";

void BM_SimWaitTrillion(benchmark::State& state) {
    const kdx::CDeviceFacts facts = DeviceFactsOf(LoadDeviceFile(kDevice));
    const std::string text =
        "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        wait for 1000000000000 ic;\n"
        "        RB0 <= '1';\n        wait;\n    end process;\nend testbench;\n";
    for (auto _ : state) {
        sim::CSignalTarget target;
        sim::CEngine engine(target, facts);
        if (!engine.Load(text, "wait.kdx").ok) state.SkipWithError("the testbench did not load");
        if (engine.RunToEnd() != sim::ERunEnd::Finished || engine.Cycle() != 1000000000000ULL)
            state.SkipWithError("the run did not end at 10^12");
    }
}
BENCHMARK(BM_SimWaitTrillion)->Unit(benchmark::kMicrosecond);

// The testbench of the big workbook, and the least time of a few in-process
// generations of it.
struct CBigTestbench {
    explicit CBigTestbench(int rows) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pulsebook-bench-sim-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string book = (folder / "big.sbs").string();
        if (!WriteFileAtomic(book, BigPinRegWorkbook(rows))) throw std::runtime_error("cannot write " + book);
        generateSeconds = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            CBenchEmbedding embedding({.device = kDevice},
                                      [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
            CPulsebookDlg& component = *embedding.As<CPulsebookDlg>();
            LoadWorkbook(component.Module(), book);
            component.Dialog().ApplyCommand();
            if (const std::string* applied = embedding.Host().AttachedBuffer()) text = *applied;
            generateSeconds = std::min(generateSeconds, Seconds(start));
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        lastCycle = static_cast<uint64_t>(std::max(rows / 2 - 1, 0)) * 10;
    }
    std::string text;
    double generateSeconds = 0;
    uint64_t lastCycle = 0;
};

void BM_SimBigWorkbook(benchmark::State& state) {
    const CBigTestbench big(static_cast<int>(state.range(0)));
    const kdx::CDeviceFacts facts = DeviceFactsOf(LoadDeviceFile(kDevice));
    double compile = 0, run = 0, check = 0;
    size_t reports = 0;
    for (auto _ : state) {
        sim::CSignalTarget target;
        sim::CEngine engine(target, facts);
        size_t changes = 0;
        engine.OnSignalChange([&](const sim::CSignalChange&) { ++changes; });
        engine.OnReport([&](const sim::CReport&) { ++reports; });
        auto start = Clock::now();
        benchmark::DoNotOptimize(kdx::CompileKdx(big.text, "big.kdx", facts).Ok());
        check += Seconds(start);
        start = Clock::now();
        if (!engine.Load(big.text, "big.kdx").ok) {
            state.SkipWithError("the testbench did not load");
            break;
        }
        compile += Seconds(start);
        start = Clock::now();
        if (engine.RunUntil(big.lastCycle) != sim::ERunEnd::Reached)
            state.SkipWithError("the run did not reach its end");
        run += Seconds(start);
        benchmark::DoNotOptimize(changes);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["x_floor"] = (compile + run) / n / big.generateSeconds;
    state.counters["run_x_floor"] = run / n / big.generateSeconds;
    state.counters["compile_MBps"] = static_cast<double>(big.text.size()) / (compile / n) / 1e6;
    state.counters["check_ms"] = check / n * 1e3;              // parse and check alone
    state.counters["lower_ms"] = (compile - check) / n * 1e3;  // the engine's share of the compile
    state.counters["run_ms"] = run / n * 1e3;
    state.counters["generate_ms"] = big.generateSeconds * 1e3;
    state.counters["text_MB"] = static_cast<double>(big.text.size()) / 1e6;
    state.counters["reports"] = static_cast<double>(reports) / n;
}
BENCHMARK(BM_SimBigWorkbook)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace pulsebook
