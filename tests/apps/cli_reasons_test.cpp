// The system's reason of a failed file operation on the command line: it
// follows the message box of its own failure, and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/file_io.h"
#include "tests/apps/cli_run.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

const std::string kDemo8 = test::DevicePath("demo8");

// The merge target is attached, but it cannot be written, so the merge
// fails; before it fails, the import shows an error box of its own that has
// nothing to do with the file. The reason goes with the failed merge, not
// with the box shown first.
TEST(CliReasons, AReasonFollowsItsOwnFailureAndNotTheErrorBoxBeforeIt) {
    test::CScratchDir dir;
    const std::string target =
        "configuration for \"demo8\" is\nend configuration;\n\ntestbench for \"demo8\" is\n"
        "begin\nend testbench;\n";
    dir.Write("run.kdx", target);
    std::filesystem::permissions(dir.File("run.kdx"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    // More distinct cycles than the format keeps: the import says so in an error box.
    std::string records;
    for (int cycle = 1; cycle <= 10001; ++cycle) records += "1;Cycles;" + std::to_string(cycle) + ";-;RA0;1\n";
    dir.Write("many.ssti", records);

    const auto r = test::RunCli({"import", dir.File("many.ssti"), "--into", dir.File("run.kdx"), "--device", kDemo8});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir.File("run.kdx") + "\n");
    EXPECT_EQ(r.err,
              "message: Stimulus: error: To many Pin Stimulus entries, data truncated, after 10000 records.\n"
              "message: Stimulus: error: Failed to Import stimulus file " +
                  dir.File("many.ssti") + "\npulsebook: " + dir.File("run.kdx") +
                  ": Permission denied (the file is read-only)\n");
    EXPECT_EQ(test::Slurp(dir.File("run.kdx")), target);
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

// A read or a write that fails ends its line with the system's reason, and
// what is no regular file is refused before it is opened (nothing hangs).
TEST(CliReasons, EachFailedReadOrWriteEndsWithTheSystemsReason) {
    test::CScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("folder"));
    const std::string workbook = PULSEBOOK_FIXTURES "/waveforms.sbs";
    const std::string fifo = dir.File("fifo"), folder = dir.File("folder");
    const std::string dump = dir.File("t.vcd");
    dir.Write("t.vcd", "$timescale 1us $end\n$var wire 1 ! RB0 $end\n$enddefinitions $end\n#0\n1!\n");
    const std::string attachFailed = "message: Stimulus: error: Failed to attach KDX file.\npulsebook: ";
    struct Case {
        std::vector<std::string> args;
        std::string endsWith;
    } cases[] = {
        {{"vcd", workbook, "-o", dir.File("no/such/w.vcd")},
         "pulsebook: " + dir.File("no/such/w.vcd") + ": cannot write the file: No such file or directory\n"},
        {{"vcd", workbook, "-o", folder}, "pulsebook: " + folder + ": cannot write the file: Is a directory\n"},
        {{"vcd-import", fifo, dir.File("w.sbs")},
         "pulsebook: " + fifo + ": cannot read the file: is a FIFO, not a regular file\n"},
        {{"vcd-import", "/dev/zero", dir.File("w.sbs")},
         "pulsebook: /dev/zero: cannot read the file: is a character device, not a regular file\n"},
        {{"vcd-import", dump, dir.File("w.sbs"), "--map-file", fifo},
         "pulsebook: " + fifo + ": cannot read the file: is a FIFO, not a regular file\n"},
        {{"import", "/dev/zero"}, attachFailed + "/dev/zero: is a character device, not a regular file\n"},
        {{"import", fifo}, attachFailed + fifo + ": is a FIFO, not a regular file\n"},
        {{"import", folder}, attachFailed + folder + ": Is a directory\n"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--device", kDemo8});
        const auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_TRUE(r.err.ends_with(c.endsWith)) << r.err << "expected the end: " << c.endsWith;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("w.sbs")));
}

}  // namespace
}  // namespace pulsebook
