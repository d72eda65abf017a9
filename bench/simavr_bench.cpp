// Firmware in simavr: what our target and the engine add to the simulator's
// own loop, for the counter firmware (a busy delay loop) run for 16,000,000
// cycles (one second at 16 MHz), all in the same run:
//  - SimavrRawLoop: the floor, libsimavr alone (load the ELF, avr_run until
//    the cycle is reached), as simavr's own command runs a firmware;
//  - SimavrTarget: the simavr target told that nothing is watched, run by
//    AdvanceTo to the last cycle; counter x_raw against the floor;
//  - SimavrEngineClock: the engine running a 1 kHz clock (8000 cycles high,
//    8000 low) on PD4, a pin the firmware leaves alone; the engine tells the
//    target that its processes hook nothing; x_raw against the floor. (On PD2
//    or PD3, the external-interrupt pins, simavr itself polls the level every
//    few cycles while the pin is low, which costs the simulator about twice
//    its time.)
//  - SimavrEngineEveryInstruction: the same clock beside a process waiting
//    on the program counter, so the target reports every instruction (what a
//    `wait until PC == ...` costs);
//  - SimavrEnginePinWait: the same clock beside a process waiting for PB5,
//    a pin the firmware could drive: the target stops only where it does.
//   pulsebook_bench --benchmark_filter=Simavr
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/bench/device_file.h"
#include "host/sim/device_facts.h"
#include "sim/engine.h"
#include "sim/simavr/simavr_target.h"

extern "C" {
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
}

namespace pulsebook {
namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr uint64_t kCycles = 16000000;
const std::string kFirmware = std::string(PULSEBOOK_FIRMWARE_DIR) + "/counter.elf";
const std::string kDevice = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/atmega328p.json";

void NoSleep(avr_t*, avr_cycle_count_t) {}

// The floor: the library's own loop.
double RawSeconds() {
    elf_firmware_t fw{};
    if (elf_read_firmware(kFirmware.c_str(), &fw) != 0) return 0;
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    avr_init(avr);
    avr->sleep = NoSleep;
    avr->frequency = 16000000;
    avr_load_firmware(avr, &fw);
    const auto start = Clock::now();
    while (avr->cycle < kCycles) avr_run(avr);
    const double s = Seconds(start);
    avr_terminate(avr);
    return s;
}

struct CSetup {
    CDeviceDescription device = LoadDeviceFile(kDevice);
    kdx::CDeviceFacts facts = DeviceFactsOf(device);
    sim::CSimavrConfig config;
    CSetup() {
        const CSimulatorSection& s = *device.simulator;
        config.mcu = s.mcu;
        config.frequency = s.frequency;
        config.millivolts = s.millivolts;
        for (const auto& p : s.pins) config.pins.push_back({p.name, p.port, static_cast<uint8_t>(p.bit)});
        config.ports = s.ports;
        config.uarts = s.uarts;
        config.adcs = s.adc;
    }
};

void BM_SimavrRawLoop(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(RawSeconds());
    state.counters["Mcycles_per_s"] = benchmark::Counter(kCycles / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SimavrRawLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SimavrTarget(benchmark::State& state) {
    CSetup setup;
    double raw = 1e9, ours = 1e9;
    for (auto _ : state) {
        raw = std::min(raw, RawSeconds());
        sim::CSimavrTarget target(setup.config, setup.facts);
        if (!target.Load(kFirmware).empty()) state.SkipWithError("the firmware does not load");
        target.Watch({});
        const auto start = Clock::now();
        target.AdvanceTo(kCycles);
        const double s = Seconds(start);
        ours = std::min(ours, s);
        state.SetIterationTime(s);
    }
    state.counters["x_raw"] = ours / raw;
}
BENCHMARK(BM_SimavrTarget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

enum class EWait { None, Pc, Pin };

void EngineRun(benchmark::State& state, EWait wait) {
    const bool everyPc = wait == EWait::Pc;
    CSetup setup;
    const std::string text =
        "testbench for \"ATMEGA328P\" is\nbegin\n  clk: process is\n  begin\n    loop\n      PD4 <= '1';\n"
        "      wait for 8000 ic;\n      PD4 <= '0';\n      wait for 8000 ic;\n    end loop;\n  end process clk;\n" +
        std::string(everyPc ? "  process is\n  begin\n    wait until PC == 16#7FFE#;\n    wait;\n  end process;\n"
                    : wait == EWait::Pin
                        ? "  process is\n  begin\n    wait until PB5 == '1';\n    wait;\n  end process;\n"
                        : "") +
        "end testbench;\n";
    double raw = 1e9, ours = 1e9;
    const uint64_t cycles = everyPc ? kCycles / 16 : kCycles;
    for (auto _ : state) {
        raw = std::min(raw, RawSeconds());
        sim::CSimavrTarget target(setup.config, setup.facts);
        if (!target.Load(kFirmware).empty()) state.SkipWithError("the firmware does not load");
        sim::CEngine engine(target, setup.facts);
        if (!engine.Load(text, "clock.kdx").ok) state.SkipWithError("the testbench does not load");
        const auto start = Clock::now();
        engine.RunUntil(cycles);
        const double s = Seconds(start);
        ours = std::min(ours, s);
        state.SetIterationTime(s);
    }
    // Against the floor for the same number of cycles.
    state.counters["x_raw"] = ours / (raw * static_cast<double>(cycles) / kCycles);
}
void BM_SimavrEngineClock(benchmark::State& state) { EngineRun(state, EWait::None); }
BENCHMARK(BM_SimavrEngineClock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_SimavrEngineEveryInstruction(benchmark::State& state) { EngineRun(state, EWait::Pc); }
BENCHMARK(BM_SimavrEngineEveryInstruction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_SimavrEnginePinWait(benchmark::State& state) { EngineRun(state, EWait::Pin); }
BENCHMARK(BM_SimavrEnginePinWait)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pulsebook
