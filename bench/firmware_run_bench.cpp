// pulsebook run --firmware end to end against simavr's own loop, in the same
// benchmark run: the counter firmware (a busy delay loop) for 100,000,000
// cycles (6.25 s of a 16 MHz chip) under a workbook with a 1 kHz clock on PD4
// and a 1,000-row timetable on PD5 (a row every 100,000 cycles), pins the
// firmware leaves alone.
//  - FirmwareRawLoop: the floor, libsimavr's own loop (load the ELF, avr_run
//    until the cycle is reached), as simavr's own command runs a firmware;
//  - FirmwareRunCommand: the pulsebook binary as a process (load the workbook,
//    Apply, compile, run, print 1,000 report lines to /dev/null), with x_raw
//    its time against the floor's best of the same run.
//   pulsebook_bench --benchmark_filter=FirmwareR
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

extern "C" {
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
}

namespace pulsebook {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr uint64_t kCycles = 100000000;
const std::string kFirmware = std::string(PULSEBOOK_FIRMWARE_DIR) + "/counter.elf";
const std::string kSource = PULSEBOOK_SOURCE_DIR;

void NoSleep(avr_t*, avr_cycle_count_t) {}

// The floor: what a program of libsimavr alone does for the same cycles.
double RawSeconds() {
    elf_firmware_t fw{};
    if (elf_read_firmware(kFirmware.c_str(), &fw) != 0) return 0;
    const auto start = Clock::now();
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    avr_init(avr);
    avr->sleep = NoSleep;
    avr->frequency = 16000000;
    avr_load_firmware(avr, &fw);
    while (avr->cycle < kCycles) avr_run(avr);
    const double s = Seconds(start);
    avr_terminate(avr);
    std::free(avr);
    return s;
}

// The counter's workbook with its trace row taken out, a clock and a timetable put in.
std::string BenchWorkbook() {
    std::ifstream in(kSource + "/examples/firmware/counter.sbs", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const auto replace = [&](const std::string& from, const std::string& until, const std::string& with) {
        const size_t a = s.find(from), b = s.find(until, a);
        if (a != std::string::npos && b != std::string::npos) s.replace(a, b - a, with);
    };
    std::string rows;
    for (int i = 0; i < 1000; ++i) rows += std::to_string(i * 100000) + "\r\n" + std::to_string(i % 2) + "\r\n--\r\n";
    replace("## PINREGACTIONS", "## ADVPINREGACTIONS",
            "## PINREGACTIONS\r\ncyc\r\nNo Repeat\r\nPD5\r\n--\r\n" + rows + "&\r\n");
    replace("## CLOCK", "## STIMULUSFILE",
            "## CLOCK\r\nref\r\nPD4\r\nAlways\r\nNever\r\nHigh\r\n8000\r\n8000\r\na 1 kHz clock\r\n--\r\n&\r\n");
    replace("## RESPONSEFILE", "## ASYNCH", "## RESPONSEFILE\r\n&\r\n");
    return s;
}

void BM_FirmwareRawLoop(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(RawSeconds());
    state.counters["Mcycles_per_s"] = benchmark::Counter(kCycles / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FirmwareRawLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirmwareRunCommand(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("pulsebook-firmware-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path workbook = dir / "bench.sbs";
    std::ofstream(workbook, std::ios::binary) << BenchWorkbook();
    const std::string command = "'" + std::string(PULSEBOOK_CLI) + "' run '" + workbook.string() + "' --device '" +
                                kSource + "/examples/devices/atmega328p.json' --firmware '" + kFirmware +
                                "' --cycles " + std::to_string(kCycles) + " --quiet --trace-dir '" + dir.string() +
                                "' >/dev/null";
    double raw = 1e9, ours = 1e9;
    for (auto _ : state) {
        raw = std::min(raw, RawSeconds());
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("pulsebook run failed");
        const double s = Seconds(start);
        ours = std::min(ours, s);
        state.SetIterationTime(s);
    }
    state.counters["x_raw"] = ours / raw;
    fs::remove_all(dir);
}
BENCHMARK(BM_FirmwareRunCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pulsebook
