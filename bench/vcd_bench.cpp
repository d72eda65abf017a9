// The waveform import on big dumps: a deterministic dump of N value changes
// on the 23 pins of the demo device (one to four pins changing at each time
// step of 1 us, as a capture of busy pins has them), imported into the Pin /
// Register Actions page on a device of 1 us a cycle. Each import runs in a
// child process of its own, so that the counters hold its own peak resident
// memory: peak_MB, and x_dump, that peak against the dump's bytes (the
// dump's text is part of it, as it is in the command line's process). The
// time is the import's alone (ImportVcd), measured in the child.
//   pulsebook_bench --benchmark_filter=VcdImport
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "component/pulsebook_dlg.h"
#include "component/vcd_waveforms.h"
#include "host/bench/bench_embedding.h"

namespace pulsebook {
namespace {

const char* const kPins[] = {"RA0", "RA1", "RA2", "RA3", "RA4", "RA5", "RB0", "RB1", "RB2", "RB3", "RB4", "RB5",
                             "RB6", "RB7", "RC0", "RC1", "RC2", "RC3", "RC4", "RC5", "RC6", "RC7", "MCLR"};
constexpr size_t kPinCount = sizeof kPins / sizeof kPins[0];

// `changes` value changes, the first 23 of them at time 0.
std::string BigDump(size_t changes) {
    std::string text = "$timescale 1 us $end\n$scope module DEMO8 $end\n";
    for (size_t i = 0; i < kPinCount; ++i)
        text += "$var wire 1 " + std::string(1, static_cast<char>('!' + i)) + " " + kPins[i] + " $end\n";
    text += "$upscope $end\n$enddefinitions $end\n#0\n";
    char values[kPinCount] = {};
    for (size_t i = 0; i < kPinCount; ++i) text += "0" + std::string(1, static_cast<char>('!' + i)) + "\n";
    uint64_t seed = 12345, time = 0;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>(seed >> 33);
    };
    for (size_t made = kPinCount; made < changes;) {
        text += "#" + std::to_string(++time) + "\n";
        for (size_t k = next() % 4 + 1; k > 0 && made < changes; --k, ++made) {
            const size_t pin = next() % kPinCount;
            values[pin] ^= 1;
            text += static_cast<char>('0' + values[pin]);
            text += static_cast<char>('!' + pin);
            text += '\n';
        }
    }
    return text;
}

struct CChildResult {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// ImportVcd of `dump` in a child process: its time and its peak memory.
CChildResult ImportInChild(const std::string& dump) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        CBenchEmbedding embedding({.device = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json"},
                                  [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
        CModule& module = embedding.As<CPulsebookDlg>()->Module();
        CVcdImportReport report;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = ImportVcd(module, dump, {.cyclePs = 1'000'000}, report);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double result[2] = {seconds, ok ? 1.0 : 0.0};
        const ssize_t written = ::write(fds[1], result, sizeof result);
        ::_exit(written == sizeof result ? 0 : 1);
    }
    ::close(fds[1]);
    double result[2] = {0, 0};
    const ssize_t got = ::read(fds[0], result, sizeof result);
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || got != sizeof result) return {};
    return {result[0], usage.ru_maxrss, result[1] == 1.0 && WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

void BM_VcdImport(benchmark::State& state) {
    const std::string dump = BigDump(static_cast<size_t>(state.range(0)));
    long peakKb = 0;
    for (auto _ : state) {
        const CChildResult r = ImportInChild(dump);
        if (!r.ok) {
            state.SkipWithError("the import failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        peakKb = std::max(peakKb, r.peakKb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["x_dump"] = static_cast<double>(peakKb) * 1024.0 / static_cast<double>(dump.size());
    state.counters["dump_MB"] = static_cast<double>(dump.size()) / 1e6;
}
BENCHMARK(BM_VcdImport)->Arg(1'000'000)->Arg(5'000'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pulsebook
