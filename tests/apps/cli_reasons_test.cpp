// The system's reason of a failed file operation on the command line: it
// follows the message box of its own failure, and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "tests/apps/cli_run.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

const std::string kDemo8 = test::DevicePath("demo8");

// The merge target cannot be read, so the merge fails; before it fails, the
// import shows an error box of its own that has nothing to do with the file.
// The reason goes with the failed merge, not with the box shown first.
TEST(CliReasons, AReasonFollowsItsOwnFailureAndNotTheErrorBoxBeforeIt) {
    test::CScratchDir dir;
    dir.Write("big.kdx", "");
    std::filesystem::resize_file(dir.File("big.kdx"), kMaxFileBytes + 1);  // sparse: no disk
    // More distinct cycles than the format keeps: the import says so in an error box.
    std::string records;
    for (int cycle = 1; cycle <= 10001; ++cycle) records += "1;Cycles;" + std::to_string(cycle) + ";-;RA0;1\n";
    dir.Write("many.ssti", records);

    const auto r = test::RunCli({"import", dir.File("many.ssti"), "--into", dir.File("big.kdx"), "--device", kDemo8});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir.File("big.kdx") + "\n");
    EXPECT_EQ(r.err, "message: Stimulus: error: To many Pin Stimulus entries, data truncated, after 10000 records.\n"
                     "message: Stimulus: error: Failed to Import stimulus file " +
                         dir.File("many.ssti") + "\npulsebook: " + dir.File("big.kdx") +
                         ": File too large (more than 256 MiB)\n");
    EXPECT_EQ(std::filesystem::file_size(dir.File("big.kdx")), kMaxFileBytes + 1);
}

// An entry of a list that cannot be read fails the list: the reason goes up
// with it, past the boxes of the entry, to the box of the failed import.
TEST(CliReasons, TheReasonOfAListEntryFollowsTheBoxOfTheFailedImport) {
    test::CScratchDir dir;
    dir.Write("one.ssti", "1;Cycles;2;-;RA0;1\n");
    dir.Write("all.fsti", dir.File("gone.ssti") + "\n" + dir.File("one.ssti") + "\n");
    const auto r = test::RunCli({"import", dir.File("all.fsti"), "--device", kDemo8});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "message: Stimulus: exclamation: Error openeing file " + dir.File("gone.ssti") +
                         " for import.\nmessage: Stimulus: information: Failed to convert " + dir.File("gone.ssti") +
                         ".\nmessage: Stimulus: error: Failed to Import old stimulus file " + dir.File("all.fsti") +
                         "\npulsebook: " + dir.File("gone.ssti") + ": No such file or directory\n");
}

}  // namespace
}  // namespace pulsebook
