// Start-up with a big program: the component brought up on a device whose
// program has N symbols (half code, half data, in no order), as every command
// brings it up. The symbol lists are built and sorted once, and the Clock
// page's drop-downs show one shared sorted list, so the start-up grows as
// N log N. The device is read from its description in memory: the device
// file's JSON reading is the device file's cost, measured apart.
#include <chrono>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "component/pulsebook_dlg.h"
#include "host/bench/bench_embedding.h"
#include "host/bench/device_file.h"

namespace pulsebook {
namespace {

CDeviceDescription DeviceWithSymbols(int count) {
    CDeviceDescription device = LoadDeviceFile(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json");
    std::mt19937 random(7);
    device.symbols.clear();
    for (int i = 0; i < count; ++i) {
        const unsigned key = random() % 1000000u;
        device.symbols.push_back({"s" + std::to_string(key) + "_" + std::to_string(i), i % 2 ? 1 : 6, 0});
    }
    return device;
}

// Manual time: from nothing to the component up, its destruction left out.
void BM_StartupSymbols(benchmark::State& state) {
    const CDeviceDescription device = DeviceWithSymbols(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CBenchEmbedding embedding({.device = device},
                                  [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
        benchmark::DoNotOptimize(embedding.As<CPulsebookDlg>());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StartupSymbols)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pulsebook
