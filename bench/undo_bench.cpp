// Undo at scale: the big workbook (bench/big_workbook.h) loaded, then one
// user action on its Pin / Register Actions page, its undo and its redo, per
// iteration. A step records the cells and rows it changed, so its cost and the
// stack's bytes stay the same from 10,000 to 100,000 rows.
//  - UndoTypedCell: a typed cell in the middle of the table, undone, redone, undone;
//  - UndoDeleteRow: Delete Row there (the row's cells kept), undone, redone, undone.
// stack_bytes is what the stack holds for the one step.
//   pulsebook_bench --benchmark_filter=Undo
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/big_workbook.h"
#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"
#include "platform/file_io.h"
#include "sheets/sheet_page.h"

namespace pulsebook {
namespace {

struct CUndoSession {
    explicit CUndoSession(int rows)
        : folder(std::filesystem::temp_directory_path() /
                 ("pulsebook-bench-undo-" + std::to_string(::getpid()) + "-" + std::to_string(rows))),
          embedding({.device = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json"},
                    [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); }) {
        std::filesystem::create_directories(folder);
        const std::string workbook = (folder / "big.sbs").string();
        if (const Result<void> written = WriteFileAtomic(workbook, BigPinRegWorkbook(rows)); !written)
            throw std::runtime_error(written.error().message);
        CPulsebookDlg& component = *embedding.As<CPulsebookDlg>();
        if (!LoadWorkbook(component.Module(), workbook)) throw std::runtime_error("the load failed");
        CWorkbookDlg& dialog = component.Dialog();
        dialog.WorkbookReplaced();
        for (int tab = 0; tab < dialog.TabCount(); ++tab)
            if (dialog.TabPage(tab)->Id() == PageId::PinReg) dialog.SelectTab(tab);
        auto* page = dynamic_cast<CSheetPage*>(component.Module().Page(PageId::PinReg));
        if (!page) throw std::runtime_error("no Pin / Register Actions page");
        grid = &page->Sheet().Grid();
    }
    ~CUndoSession() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    CWorkbookDlg& Dialog() { return embedding.As<CPulsebookDlg>()->Dialog(); }

    std::filesystem::path folder;
    CBenchEmbedding embedding;
    CGrid* grid = nullptr;
};

void Report(benchmark::State& state, CUndoSession& s) {
    state.counters["stack_bytes"] = static_cast<double>(s.Dialog().Undo().Bytes());
    state.SetComplexityN(state.range(0));
}

void BM_UndoTypedCell(benchmark::State& state) {
    CUndoSession s(static_cast<int>(state.range(0)));
    const int row = s.grid->FixedRows() + static_cast<int>(state.range(0)) / 2;
    // The other value each time, undone, redone and undone again: the stack
    // holds one step whatever the count of iterations.
    const std::string value = s.grid->Text(row, 1) == "1" ? "0" : "1";
    for (auto _ : state) {
        if (!s.grid->UserEdit(row, 1, value)) state.SkipWithError("the edit was refused");
        if (!s.Dialog().UndoCommand() || !s.Dialog().RedoCommand() || !s.Dialog().UndoCommand())
            state.SkipWithError("nothing to undo");
    }
    Report(state, s);
}

void BM_UndoDeleteRow(benchmark::State& state) {
    CUndoSession s(static_cast<int>(state.range(0)));
    const int row = s.grid->FixedRows() + static_cast<int>(state.range(0)) / 2;
    for (auto _ : state) {
        s.grid->SetCurrentCell(row, 1);
        s.Dialog().DeleteRowCommand();
        if (!s.Dialog().UndoCommand() || !s.Dialog().RedoCommand() || !s.Dialog().UndoCommand())
            state.SkipWithError("nothing to undo");
    }
    Report(state, s);
}

BENCHMARK(BM_UndoTypedCell)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoDeleteRow)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pulsebook
