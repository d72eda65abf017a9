// Start-up with a big program as a process: `pulsebook signals --device` a
// device file whose program has 200,000 symbols (demo8's device, its symbol
// list replaced; half code, half data, in no order, one symbol a line as a
// tool writes them), from the start of the child to its exit: the file read
// and checked, the component up, the signals printed to /dev/null.
//   pulsebook_bench --benchmark_filter=StartupProcess
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

namespace pulsebook {
namespace {

namespace fs = std::filesystem;

std::string DeviceFileWithSymbols(int count) {
    std::ifstream in(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t at = s.find("\"symbols\"");
    if (at == std::string::npos) return {};
    s.resize(at);
    s += "\"symbols\": [\n";
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        const unsigned key = random() % 1000000u;
        s += std::string(i ? ",\n" : "") + "    {\"name\": \"s" + std::to_string(key) + "_" + std::to_string(i) +
             "\", \"kind\": " + (i % 2 ? "1" : "6") + ", \"flags\": 0}";
    }
    s += "\n  ]\n}\n";
    return s;
}

void BM_StartupProcess(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("pulsebook-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path device = dir / "big.json";
    const std::string text = DeviceFileWithSymbols(static_cast<int>(state.range(0)));
    if (text.empty()) {
        state.SkipWithError("examples/devices/demo8.json has no symbol list to replace");
        return;
    }
    std::ofstream(device, std::ios::binary) << text;
    const std::string command =
        "'" + std::string(PULSEBOOK_CLI) + "' signals --device '" + device.string() + "' >/dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("pulsebook signals failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    fs::remove_all(dir);
}
BENCHMARK(BM_StartupProcess)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace pulsebook
