// The UTF-8 / UTF-16 conversions at the host boundary, on a testbench-like
// text (ASCII lines) and on text with a non-ASCII character in every line.
// Reported as bytes per second of UTF-8.
//   pulsebook_bench --benchmark_filter=Widen|Narrow
#include <benchmark/benchmark.h>

#include <string>

#include "platform/text.h"

namespace pulsebook {
namespace {

std::string Lines(int64_t bytes, bool accented) {
    std::string text;
    text.reserve(static_cast<size_t>(bytes) + 64);
    for (int i = 0; static_cast<int64_t>(text.size()) < bytes; ++i) {
        text += "        PORTC.RC <= B\"0000000010100101\";";
        if (accented) text += " // r\xC3\xA9glage";
        text += "\n        wait for " + std::to_string(i) + " ic;\n";
    }
    return text;
}

void BM_Widen(benchmark::State& state) {
    const std::string text = Lines(state.range(0), state.range(1) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(Widen(text).data());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Narrow(benchmark::State& state) {
    const std::u16string text = Widen(Lines(state.range(0), state.range(1) != 0));
    for (auto _ : state) benchmark::DoNotOptimize(Narrow(text).data());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

#define TEXT_SIZES \
    ArgNames({"bytes", "accented"})->Args({40 << 20, 0})->Args({40 << 20, 1})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Widen)->TEXT_SIZES;
BENCHMARK(BM_Narrow)->TEXT_SIZES;

}  // namespace
}  // namespace pulsebook
