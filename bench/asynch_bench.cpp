// The Asynch page on large tables: up to 100,000 rows of pin actions (Set
// High, Set Low, Toggle, pulses of every unit), typed messages on two message
// registers, and one "File Message" row in ten thousand reading a small packet
// file in a temporary folder.
//
// Load and save report items = rows, so the time per item is the time per
// row; the 10,000 and 100,000 row cases together show the growth (the
// complexity line should read N). A fire and an edit are single operations on
// a big table: their time should not grow with it (the line should read 1).
//   pulsebook_bench --benchmark_filter=Asynch
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/page_bench.h"
#include "component/pulsebook_dlg.h"
#include "core/module.h"
#include "host/bench/bench_embedding.h"
#include "sheets/asynch/asynch_page.h"

namespace pulsebook {
namespace {

using namespace asynch;
using P = CAsynchPage;

constexpr int kPins = 8;
constexpr int kFileRowEvery = 10000;  // each such row holds a file open: few of them

CDeviceDescription BenchDevice() {
    CDeviceDescription d;
    d.name = "BENCH";
    for (int i = 0; i < kPins; ++i) d.stimNames[kKindAsynchPin].push_back("RA" + std::to_string(i));
    d.stimNames[kKindMessage] = {"RCREG", "SSPBUF"};
    return d;
}

// A packet file of three packets, made once in the temporary folder.
const std::string& PacketFilePath() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "pulsebook_asynch_bench_packets.txt";
        std::ofstream(file) << "// packets\n01 02 03\n04\n\nwait 5 cyc\n\"hello\"\n1FF 8E\n\nAA\n";
        return file.string();
    }();
    return path;
}

// What row `r` of the table is: its kind of row follows r % 10.
enum RowShape { kRowSetHigh, kRowSetLow, kRowToggle, kRowPulseHigh, kRowPulseLow, kRowMessage, kRowFile };

RowShape ShapeOf(int r) {
    if (r % kFileRowEvery == kFileRowEvery - 1) return kRowFile;
    static const RowShape kShapes[10] = {kRowSetHigh, kRowSetLow,   kRowToggle,  kRowPulseHigh, kRowMessage,
                                         kRowSetHigh, kRowPulseLow, kRowMessage, kRowToggle,    kRowMessage};
    return kShapes[r % 10];
}

void AddRecord(std::string& text, const std::string& pin, const char* action, const std::string& width,
               const std::string& comment, int unitPosition) {
    text +=
        "Pin\n" + pin + "\n" + action + "\n" + width + "\n" + comment + "\n" + std::to_string(unitPosition) + "\n--\n";
}

std::string SectionText(int rows) {
    static const char* const kUnits[] = {"cyc", "ns", "us", "ms", "sec"};
    std::string text = "## ASYNCH\n";
    for (int r = 0; r < rows; ++r) {
        const std::string pin = "RA" + std::to_string(r % kPins);
        const std::string comment = r % 3 ? "" : "step " + std::to_string(r);
        const int unit = r / 10 % 5;
        const std::string width = std::to_string(1 + r % 97) + " " + kUnits[unit];
        const std::string reg = r % 2 ? "RCREG" : "SSPBUF";
        switch (ShapeOf(r)) {
            case kRowSetHigh: AddRecord(text, pin, kSetHigh, "", comment, -1); break;
            case kRowSetLow: AddRecord(text, pin, kSetLow, "", comment, -1); break;
            case kRowToggle: AddRecord(text, pin, kToggle, "", comment, -1); break;
            case kRowPulseHigh: AddRecord(text, pin, kPulseHigh, width, comment, unit); break;
            case kRowPulseLow: AddRecord(text, pin, kPulseLow, width, comment, unit); break;
            case kRowMessage: {
                const std::string message =
                    r % 4 ? "\"message " + std::to_string(r) + "\"" : "1FF 8E " + std::to_string(r % 100);
                AddRecord(text, reg, kDirectMessage, "", message, -1);
                break;
            }
            case kRowFile: AddRecord(text, reg, kFileMessage, "", PacketFilePath(), -1); break;
        }
    }
    return text + "&\n";
}

// The page alone inside the component, embedded in the bench host.
struct CBench {
    explicit CBench(int rows)
        : embedding({.device = BenchDevice()},
                    [this](IUiServices& ui) -> ObjectPtr {
                        return CPulsebookDlg::Create(ui, [this](PageId id, CModule& m) -> std::unique_ptr<IStimPage> {
                            if (id != PageId::Asynch) return nullptr;
                            auto made = std::make_unique<CAsynchPage>(m, m, m.asynchCounters);
                            page = made.get();
                            return made;
                        });
                    }),
          rows(rows),
          section(SectionText(rows)) {
        Load();
    }
    void Load() {
        CLineReader in(section);
        page->LoadSection(in, SectionLayout::AsynchCurrent);
    }
    CGrid& Grid() { return page->Sheet().Grid(); }
    // The grid row of the last table row that has the shape `shape`.
    int RowNearEnd(RowShape shape) const {
        for (int r = rows - 1; r >= 0; --r)
            if (ShapeOf(r) == shape) return P::GridRowOfDataRow(r + 1);
        return -1;
    }
    // An operation the page refused, or one that did not do what it should,
    // would measure nothing.
    static void Check(benchmark::State& state, bool done) {
        if (!done) state.SkipWithError("the operation was refused");
    }

    CAsynchPage* page = nullptr;  // made while the component embeds
    CBenchEmbedding embedding;
    int rows;
    std::string section;
};

// For an operation on a big table rather than a pass over its rows: the time
// per operation, against the table's size.
void PerOperation(benchmark::State& state) { state.SetComplexityN(state.range(0)); }

void BM_AsynchLoad(benchmark::State& state) { bench::LoadPage<CBench>(state); }

void BM_AsynchSave(benchmark::State& state) { bench::SavePage<CBench>(state); }

// A press on the Fire cell of a row near the end: the click, the row's
// process and its testbench appended to the simulation.
void Fire(benchmark::State& state, RowShape shape) {
    CBench b(static_cast<int>(state.range(0)));
    const int row = b.RowNearEnd(shape);
    CBenchHost& host = b.embedding.Host();
    for (auto _ : state) {
        host.ClearCalls();
        CBench::Check(state, b.page->PressFire(row) && host.Calls().size() == 1);
    }
    PerOperation(state);
}

void BM_AsynchFirePin(benchmark::State& state) { Fire(state, kRowPulseHigh); }
void BM_AsynchFireMessage(benchmark::State& state) { Fire(state, kRowMessage); }
void BM_AsynchFireFileMessage(benchmark::State& state) { Fire(state, kRowFile); }

// Typing into rows near the end, moving between rows as the user does (each
// move checks the row left): a message, a comment of a pin action, a pulse's
// width, another pin for a pin action and another action.
void BM_AsynchEdits(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.Grid();
    const int message = b.RowNearEnd(kRowMessage);
    const int setHigh = b.RowNearEnd(kRowSetHigh);
    const int pulse = b.RowNearEnd(kRowPulseLow);
    const int toggle = b.RowNearEnd(kRowToggle);
    int n = 0;
    for (auto _ : state) {
        ++n;
        bool done = grid.UserEdit(message, P::kColComment, "\"typed " + std::to_string(n % 1000) + "\"");
        done = grid.UserEdit(setHigh, P::kColComment, "note " + std::to_string(n % 1000)) && done;
        done = grid.UserEdit(pulse, P::kColWidth, std::to_string(1 + n % 50)) && done;
        done = grid.UserEdit(toggle, P::kColPin, "RA" + std::to_string(n % kPins)) && done;
        done = grid.UserChooseValue(toggle, P::kColAction, n % 2 ? kSetLow : kToggle) && done;
        CBench::Check(state, done);
    }
    PerOperation(state);
}

// A move below the rows in use, refused and sent to the first empty row.
void BM_AsynchMoveBelowRows(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.Grid();
    const int firstEmpty = P::GridRowOfDataRow(b.rows + 1);
    grid.SetRows(firstEmpty + 20);
    for (auto _ : state) {
        grid.UserMoveTo(firstEmpty, P::kColPin);
        grid.UserMoveTo(firstEmpty + 10, P::kColAction);
        CBench::Check(state, grid.CurrentRow() == firstEmpty);
    }
    PerOperation(state);
}

// Delete Row in the middle of the table. The table is loaded again (not
// timed) before a quarter of its rows is gone.
void BM_AsynchDeleteRow(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    CGrid& grid = b.Grid();
    const int middle = P::GridRowOfDataRow(b.rows / 2);
    int deleted = 0;
    for (auto _ : state) {
        if (++deleted == b.rows / 4) {
            state.PauseTiming();
            b.Load();
            deleted = 0;
            state.ResumeTiming();
        }
        grid.SetCurrentCell(middle, P::kColPin);
        b.page->DeleteRow();
    }
    PerOperation(state);
}

// A walk over the rows a save would write, asking how many there are at every
// step, as the command line's check does.
void BM_AsynchWalkFilledRows(benchmark::State& state) {
    CBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int faults = 0;
        for (int r = 1; r <= b.page->FilledRowCount(); ++r)
            faults += b.page->RowFault(P::GridRowOfDataRow(r)).valid ? 0 : 1;
        CBench::Check(state, faults == 0);
    }
    bench::FinishRows(state);
}

#define ASYNCH_ROWS Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
#define ASYNCH_OPS Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_AsynchLoad)->ASYNCH_ROWS->Complexity(benchmark::oN);
BENCHMARK(BM_AsynchSave)->ASYNCH_ROWS->Complexity(benchmark::oN);
BENCHMARK(BM_AsynchFirePin)->ASYNCH_OPS;
BENCHMARK(BM_AsynchFireMessage)->ASYNCH_OPS;
BENCHMARK(BM_AsynchFireFileMessage)->ASYNCH_OPS;
BENCHMARK(BM_AsynchEdits)->ASYNCH_OPS;
BENCHMARK(BM_AsynchMoveBelowRows)->ASYNCH_OPS;
BENCHMARK(BM_AsynchDeleteRow)->ASYNCH_OPS;
BENCHMARK(BM_AsynchWalkFilledRows)->ASYNCH_ROWS->Complexity(benchmark::oN);

}  // namespace
}  // namespace pulsebook
