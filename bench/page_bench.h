#pragma once
// What the page benchmarks share: rows counted as the items processed, and
// the measurements every page has — generate, load, save — over a bench that
// holds the page (`page`) and reloads its section (`Load()`), made for
// state.range(0) rows. Generation is measured into a CStringWriter (one
// thread) and into the CWideTextWriter that Apply writes into, which makes a
// generator's parts side by side.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/bench/device_file.h"
#include "host/interfaces.h"

#include "core/text_io.h"

namespace pulsebook::bench {

// The device the signal-column benchmarks run on: pins RB0..RB7, registers
// REG0..REG3 and PORTB, and bit fields of PORTB and CTL.
inline CDeviceDescription SignalBenchDevice() {
    CDeviceDescription d;
    d.name = "BENCH";
    d.properties[kPropDataWordWidth] = 1;
    auto& pins = d.stimNames[7];
    for (int i = 0; i < 8; ++i) pins.push_back("RB" + std::to_string(i));
    for (int i = 0; i < 4; ++i) d.sfrs.push_back({"REG" + std::to_string(i), 0x20u + i, 120, 8});
    d.sfrs.push_back({"PORTB", 0x6u, 120, 8});
    d.fields = {
        {"PORTB.RB", std::nullopt, 101, 8}, {"CTL.MODE", std::nullopt, 101, 3}, {"CTL.EN", std::nullopt, 100, 1}};
    return d;
}

// Its 16 signal columns: 8 pins, 4 registers, the port register, 2 fields, one unknown.
inline std::vector<std::string> SignalColumnNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) names.push_back("RB" + std::to_string(i));
    for (int i = 0; i < 4; ++i) names.push_back("REG" + std::to_string(i));
    names.insert(names.end(), {"PORTB", "CTL.MODE", "CTL.EN", "NOSUCH"});
    return names;
}

inline void FinishRows(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// Up to a million rows: generation is linear in rows (the complexity line reads N).
#define PULSEBOOK_GENERATION_SIZES \
    Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)

template <class Bench, class Writer = CStringWriter>
void GeneratePage(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Writer out;
        b.page->GenerateKDX(out, 1);
        benchmark::DoNotOptimize(out.Text().data());
    }
    FinishRows(state);
}

template <class Bench>
void LoadPage(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    for (auto _ : state) b.Load();
    FinishRows(state);
}

template <class Bench>
void SavePage(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CStringWriter out;
        b.page->SaveSection(out);
        benchmark::DoNotOptimize(out.Text().data());
    }
    FinishRows(state);
}

}  // namespace pulsebook::bench
