// What a timing model of the timetable and the clocks leaves out of the demo
// workbook: its Asynch rows, its Advanced trigger, its Register Injection rows,
// each page in one line that names them; nothing for an empty workbook.
#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"
#include "sheets/timing/timing_model.h"

namespace pulsebook {
namespace {

const std::string kSource = PULSEBOOK_SOURCE_DIR;

TEST(TimingLeftOut, NamesEveryPageTheModelCannotPlay) {
    CBenchEmbedding embedding(
        {.device = kSource + "/examples/devices/demo8.json", .projectFolder = kSource + "/examples/workbooks"},
        [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
    CPulsebookDlg& component = *embedding.As<CPulsebookDlg>();
    EXPECT_EQ(TimingPagesLeftOut(component.Module()), std::vector<std::string>{});

    ASSERT_TRUE(LoadWorkbook(component.Module(), kSource + "/examples/workbooks/demo.sbs"));
    const std::vector<std::string> lines = TimingPagesLeftOut(component.Module());
    ASSERT_EQ(lines.size(), 3u);
    // The demo's Asynch page holds four rows: a pulse, a toggle and two messages.
    EXPECT_EQ(lines[0], "Asynch: 4 rows run only when fired: Fire one while the run goes to see it in the run.");
    EXPECT_EQ(lines[1].rfind("Advanced Pin / Register: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("COND1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("waits on conditions of the running program: Apply and run to see what it drives."),
              std::string::npos)
        << lines[1];
    EXPECT_EQ(
        lines[2],
        "Register Injection: adc_feed, row 2 (count) and uart_in write when the program reads or reaches a trigger: "
        "Apply and run to see what they drive.");

    component.Dialog().NewCommand();
    EXPECT_EQ(TimingPagesLeftOut(component.Module()), std::vector<std::string>{});
}

}  // namespace
}  // namespace pulsebook
