// The big workbook of tools/perf.sh (bench/big_workbook.h), in process, from
// 10,000 to 1,000,000 rows: the whole command line's work, and the load alone.
// Each case also measures its floor in the same run and reports the ratio as
// the counter x_floor, so machine noise cancels:
//  - WorkbookGenerate: load the file, Apply, write the applied text to
//    /dev/null; its floor reads the workbook and the testbench files through
//    a 128 KiB buffer, as cat does (target: x_floor <= 20).
//  - WorkbookLoad: LoadWorkbook of the file; its floor walks the file's lines
//    with CLineReader alone, the file already in memory (target: x_floor <= 5).
//   pulsebook_bench --benchmark_filter=Workbook
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "bench/big_workbook.h"
#include "component/pulsebook_dlg.h"
#include "core/text_io.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"
#include "platform/file_io.h"

namespace pulsebook {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The least time of a few runs of `run`.
template <class F>
double FloorSeconds(F&& run) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// A folder of its own holding the workbook of `rows` rows.
struct CBigFile {
    explicit CBigFile(int rows)
        : folder(std::filesystem::temp_directory_path() /
                 ("pulsebook-bench-workbook-" + std::to_string(::getpid()) + "-" + std::to_string(rows))),
          workbook((folder / "big.sbs").string()) {
        std::filesystem::create_directories(folder);
        if (const Result<void> written = WriteFileAtomic(workbook, BigPinRegWorkbook(rows)); !written)
            throw std::runtime_error(written.error().message);
    }
    ~CBigFile() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::string workbook;
};

// The component with every page on the demo device, as the command line has it.
struct CSession {
    CSession()
        : embedding({.device = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json"},
                    [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); }) {}
    CPulsebookDlg& Component() { return *embedding.As<CPulsebookDlg>(); }
    CBenchEmbedding embedding;
};

// What `cat` does with a file: reads it through one small buffer.
size_t CatFile(const std::string& path) {
    static char buffer[128 * 1024];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    size_t total = 0;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) total += n;
    std::fclose(f);
    return total;
}

void Finish(benchmark::State& state, double seconds, double floor) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["x_floor"] = seconds / static_cast<double>(state.iterations()) / floor;
}

void BM_WorkbookGenerate(benchmark::State& state) {
    const CBigFile file(static_cast<int>(state.range(0)));
    std::FILE* sink = std::fopen("/dev/null", "wb");
    const std::string kdx = (file.folder / "big.kdx").string();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string kept;  // the first testbench, for the floor; kept outside the time
        {
            CSession session;  // made and let go of inside the time, as a run of the command line is
            CPulsebookDlg& component = session.Component();
            if (!LoadWorkbook(component.Module(), file.workbook)) state.SkipWithError("the load failed");
            component.Dialog().ApplyCommand();
            const auto& text = session.embedding.Host().AttachedBuffer();
            if (!text) {
                state.SkipWithError("nothing was applied");
                break;
            }
            std::fwrite(text->data(), 1, text->size(), sink);
            std::fflush(sink);
            if (!std::filesystem::exists(kdx)) {
                const auto pause = Clock::now();
                kept = *text;
                seconds -= Seconds(pause);
            }
        }
        seconds += Seconds(start);
        if (!kept.empty())
            if (const Result<void> written = WriteFileAtomic(kdx, kept); !written)
                state.SkipWithError(written.error().message.c_str());
    }
    std::fclose(sink);
    const double floor = FloorSeconds([&] {
        benchmark::DoNotOptimize(CatFile(file.workbook));
        benchmark::DoNotOptimize(CatFile(kdx));
    });
    Finish(state, seconds, floor);
}

void BM_WorkbookLoad(benchmark::State& state) {
    const CBigFile file(static_cast<int>(state.range(0)));
    CSession session;
    CModule& module = session.Component().Module();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!LoadWorkbook(module, file.workbook)) state.SkipWithError("the load failed");
        seconds += Seconds(start);
    }
    const std::string bytes = ReadWholeFile(file.workbook).value_or(std::string());
    const double floor = FloorSeconds([&] {
        CLineReader in(bytes);
        std::string_view line;
        size_t lines = 0;
        while (in.ReadLine(line)) ++lines;
        benchmark::DoNotOptimize(lines);
    });
    Finish(state, seconds, floor);
}

#define WORKBOOK_SIZES \
    Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_WorkbookGenerate)->WORKBOOK_SIZES;
BENCHMARK(BM_WorkbookLoad)->WORKBOOK_SIZES;

}  // namespace
}  // namespace pulsebook
