#pragma once
// What the page benchmarks share: rows counted as the items processed, and
// the measurements every page has — generate, load, save — over a bench that
// holds the page (`page`) and reloads its section (`Load()`), made for
// state.range(0) rows.
#include <benchmark/benchmark.h>

#include "core/text_io.h"

namespace pulsebook::bench {

inline void FinishRows(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

template <class Bench>
void GeneratePage(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CStringWriter out;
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
