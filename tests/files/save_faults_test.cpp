// Saving a workbook and writing a KDX file when any step of the write fails:
// the old file stays byte for byte, nothing is left beside it, and the
// component tells the user its own message.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "core/testbench.h"
#include "files/workbook_file.h"
#include "tests/support/component_fixture.h"
#include "tests/support/file_fault.h"

namespace pulsebook {
namespace {

TEST(SaveFaults, EveryFailingStepKeepsTheOldWorkbookAndKdxFile) {
    struct Writer {
        const char* file;
        std::function<bool(CModule&, const std::string&)> write;
        const char* message;
    } writers[] = {
        {"w.sbs", SaveWorkbook, "Error saving Stimulus Workbook."},
        {"w.kdx", WriteKdxFile, "Error writing to KDX file."},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.file);
        test::CScratchDir dir;
        test::CComponentFixture f;
        // Large enough for several writes.
        f.Page(PageId::PinReg).rows.assign(2000, std::string(100, 'r'));
        const std::string old = "the old file\r\n";
        std::set<FileStep> failed;
        for (int n = 0;; ++n) {
            dir.Write(w.file, old);
            const size_t boxes = f.ui.Boxes().size();
            test::CFailNthStep fault(n);
            const bool written = w.write(f.Module(), dir.File(w.file));
            if (!fault.Fired(n)) {
                EXPECT_TRUE(written);
                EXPECT_GT(dir.Read(w.file).size(), 200000u);
                break;
            }
            SCOPED_TRACE(std::string("failing step ") + std::to_string(n) + ": " + FileStepName(fault.seen.back()));
            failed.insert(fault.seen.back());
            EXPECT_FALSE(written);
            EXPECT_EQ(dir.Read(w.file), old);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
                << "no temporary file stays";
            ASSERT_EQ(f.ui.Boxes().size(), boxes + 1);
            EXPECT_EQ(f.ui.Boxes().back().text, w.message);
            EXPECT_EQ(f.ui.Boxes().back().icon, MsgIcon::Error);
            EXPECT_EQ(f.ui.Boxes().back().reason, dir.File(w.file) + ": " + std::strerror(EIO));
        }
        EXPECT_EQ(failed, (std::set<FileStep>{FileStep::Open, FileStep::Write, FileStep::Chmod, FileStep::Sync,
                                              FileStep::Close, FileStep::Rename}));
    }
}

}  // namespace
}  // namespace pulsebook
