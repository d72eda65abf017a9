// The .ssti importer on large files: N cycle records, read, grouped by cycle
// and written as one converted KDX file. Two spreads of cycles: records that
// share 10,000 cycles in a scattered order (every group fills), and records
// whose cycles are all distinct (the importer keeps the first 10,000 and drops
// the rest).
//
// Every case reports items = records, so the time per item is the time per
// record; the cases from 10,000 to 1,000,000 records show the growth (the
// complexity line should read N).
//   pulsebook_bench --benchmark_filter=Ssti
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/module.h"
#include "core/testbench.h"
#include "files/legacy_import.h"

namespace pulsebook {
namespace {

enum Spread : int64_t { kSharedCycles = 0, kDistinctCycles = 1 };

std::string WriteSstiFile(const std::filesystem::path& folder, int64_t records, int64_t spread) {
    std::string path = (folder / "bench.ssti").string();
    std::ofstream out(path, std::ios::binary);
    for (int64_t i = 0; i < records; ++i) {
        // 7919 is prime to 10,000: the shared cycles come in a scattered order.
        const int64_t cycle = spread == kSharedCycles ? (i * 7919) % 10000 + 2 : records - i + 1;
        out << "1;Cycles;" << cycle << ";-;RB" << (i % 8) << ";" << (i % 2) << "\n";
    }
    return path;
}

void BM_SstiImport(benchmark::State& state) {
    const int64_t records = state.range(0);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pulsebook-bench-ssti-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = WriteSstiFile(folder, records, state.range(1));

    CModule module;  // no user interface: the truncation box is not shown
    module.device.name = "BENCH";
    CConversionWriter writer;
    for (auto _ : state) {
        module.workbook.attachedKdxPath.clear();  // a new KDX file each time, not a growing merge
        CImportContext context{module, writer};
        if (!ImportSsti(context, path, path.size() - 5)) state.SkipWithError("the import failed");
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetComplexityN(records);
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_SstiImport)
    ->ArgNames({"records", "distinct"})
    ->ArgsProduct({{10000, 100000, 1000000}, {kSharedCycles}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SstiImport)
    ->ArgNames({"records", "distinct"})
    ->ArgsProduct({{10000, 100000, 1000000}, {kDistinctCycles}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace pulsebook
