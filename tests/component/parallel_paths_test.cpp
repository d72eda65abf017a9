// The paths whose work is shared out over the worker pool, run once serially
// and once in parallel over the same parts: a load of a big workbook (the
// file read in ranges, its records scanned and split in parts, the sheet's
// columns written side by side), its save, and the testbench it applies (the
// table taken and the text made in parts). Both runs must give the same
// bytes; a task that writes what is not its own, or a part that depends on
// which thread made the one before, shows as a difference.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bench/big_workbook.h"
#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"
#include "platform/file_io.h"
#include "platform/parallel.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

// Rows enough for a file past the size read in ranges (4 MiB), many scanned
// parts and many generated parts.
constexpr int kRows = 60000;

struct CMade {
    std::string saved;    // the workbook as a save writes it back
    std::string applied;  // the testbench Apply hands the simulator
};

CMade LoadSaveApply(const std::string& workbook, const std::string& saveAs, Execution how) {
    std::optional<CSerialScope> serial;
    if (how == Execution::kSerial) serial.emplace();
    CBenchEmbedding embedding({.device = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json"},
                              [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
    CPulsebookDlg& component = *embedding.As<CPulsebookDlg>();
    CMade made;
    EXPECT_TRUE(LoadWorkbook(component.Module(), workbook));
    EXPECT_TRUE(SaveWorkbook(component.Module(), saveAs));
    made.saved = ReadWholeFile(saveAs).value_or("(unreadable)");
    component.Dialog().ApplyCommand();
    const std::string* applied = embedding.Host().AttachedBuffer();
    made.applied = applied ? *applied : "(nothing applied)";
    return made;
}

TEST(ParallelPaths, ALoadASaveAndAnApplyGiveTheSameBytesSeriallyAndInParallel) {
    if (WorkerCount() < 2) GTEST_SKIP() << "one worker: a parallel run is the serial one";
    test::CScratchDir dir;
    dir.Write("big.sbs", BigPinRegWorkbook(kRows));
    const CMade serial = LoadSaveApply(dir.File("big.sbs"), dir.File("serial.sbs"), Execution::kSerial);
    const CMade parallel = LoadSaveApply(dir.File("big.sbs"), dir.File("parallel.sbs"), Execution::kParallel);
    ASSERT_GT(serial.applied.size(), size_t{1} << 20);
    EXPECT_EQ(serial.saved, dir.Read("big.sbs"));  // the big workbook is written as a save writes it
    EXPECT_TRUE(serial.saved == parallel.saved) << "the saved workbooks differ";
    EXPECT_TRUE(serial.applied == parallel.applied) << "the applied testbenches differ";
}

}  // namespace
}  // namespace pulsebook
