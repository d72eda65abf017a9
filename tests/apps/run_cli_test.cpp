// pulsebook run and the KDX side of check and import, as a process: exit
// status, standard output and standard error whole, and the files written.
#include <gtest/gtest.h>

#include <filesystem>

#include "resources/version.h"
#include "tests/apps/cli_run.h"

namespace pulsebook {
namespace {

using test::RunCli;
using test::RunShell;

const std::string kDemo8 = test::DevicePath("demo8");
const std::string kWorkbooks = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks";
const std::string kDemo = kWorkbooks + "/demo.sbs";
const std::vector<std::string> kReproducible = {"SOURCE_DATE_EPOCH=1700000000"};

TEST(CliRun, UsageErrorsNameWhatWasNotUnderstood) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--fire", "3"},
         "pulsebook run: --fire must be ROW@CYCLE (an Asynch row from 1, an instruction cycle from 0), not \"3\""},
        {{"--fire", "0@5"},
         "pulsebook run: --fire must be ROW@CYCLE (an Asynch row from 1, an instruction cycle from 0), not \"0@5\""},
        {{"--cycles", "0"}, "pulsebook run: --cycles must be 1 or more"},
        {{"--time", "3 furlongs"},
         "pulsebook run: --time must be a number of cycles (500, 500 ic) or a time (2 ms, 62.5 ns), not \"3 furlongs\""},
        {{"--cycles", "5", "--time", "5"}, "pulsebook run: --cycles and --time cannot be given together"},
        {{"--time", "0 ms"}, "pulsebook run: --time must be more than 0"},
        {{"--trace-dir", "/nowhere/at/all"},
         "pulsebook run: --trace-dir must name a folder that exists, not \"/nowhere/at/all\""},
        {{"--bogus"}, "pulsebook run: unknown option \"--bogus\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", kDemo, "--device", kDemo8};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + "; see pulsebook run --help\n");
    }
}

TEST(CliRun, TheDemoPrintsItsReportsWithTheirCyclesAndWritesADumpGtkwaveReads) {
    test::CScratchDir dir;
    const auto r = RunCli({"run", kDemo, "--device", kDemo8, "--project", kWorkbooks, "--cycles", "2000", "--vcd",
                           dir.File("run.vcd"), "--trace-dir", dir.Path().string()},
                          dir.Path().string(), kReproducible);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, test::Slurp(std::string(PULSEBOOK_FIXTURES) + "/demo_run.expected"));
    std::string err = test::Slurp(std::string(PULSEBOOK_FIXTURES) + "/demo_run.err.expected");
    for (size_t at; (at = err.find("@WORKBOOKS@")) != std::string::npos;) err.replace(at, 11, kWorkbooks);
    EXPECT_EQ(r.err, err);
    ASSERT_TRUE(std::filesystem::exists(dir.File("run.vcd")));
    const auto fst = RunShell("vcd2fst " + test::Quote(dir.File("run.vcd")) + " " + test::Quote(dir.File("run.fst")));
    EXPECT_EQ(fst.status, 0) << fst.out << fst.err;
    EXPECT_GT(std::filesystem::file_size(dir.File("run.fst")), 0u);
}

// The run's dump of the timetable and clocks the waveform export's tests use:
// the same values at the same cycles as the export's expected dump, its
// signals in the order they are first driven, the port register as the field
// the testbench addresses (PORTC as RC in the scope PORTC).
TEST(CliRun, TheDumpOfTheWaveformsWorkbook) {
    test::CScratchDir dir;
    const auto r = RunCli({"run", std::string(PULSEBOOK_FIXTURES) + "/waveforms.sbs", "--device", kDemo8, "--cycles",
                           "14", "--vcd", dir.File("w.vcd"), "--quiet"},
                          dir.Path().string(), {"SOURCE_DATE_EPOCH=1246611903"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected = test::Slurp(std::string(PULSEBOOK_FIXTURES) + "/run_waveforms.expected.vcd");
    expected.replace(expected.find("@VERSION@"), 9, ComponentVersionText());
    EXPECT_EQ(dir.Read("w.vcd"), expected);
}

TEST(CliRun, ARefusedTestbenchIsTheComponentsFailureWithEveryErrorOnTheOutputWindow) {
    test::CScratchDir dir;
    dir.Write("bad.kdx",
              "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        NOPE <= '1';\n"
              "        wait for 5 ic\n    end process;\nend testbench;\n");
    dir.Write("w.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
              "## DEVICE:  DEMO8\r\n\r\n## ADVANCEDKDX\r\n" +
                  dir.File("bad.kdx") + "\r\n0\r\n&\r\n");
    const auto r = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("output: " + dir.File("bad.kdx") + ":5:9: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("output: " + dir.File("bad.kdx") + ":7:5: "), std::string::npos) << r.err;

    // Without the output window the errors are still told.
    const auto quiet = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8, "--quiet"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err.find("output: "), std::string::npos) << quiet.err;
    EXPECT_NE(quiet.err.find("pulsebook: " + dir.File("bad.kdx") + ":5:9: "), std::string::npos) << quiet.err;
    EXPECT_NE(quiet.err.find("pulsebook: " + dir.File("bad.kdx") + ":7:5: "), std::string::npos) << quiet.err;
}

TEST(CliRun, AFiredRowStartsAtItsCycle) {
    test::CScratchDir dir;
    dir.Write("w.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
              "## DEVICE:  DEMO8\r\n\r\n## ASYNCH\r\nPin\r\nRB1\r\nPulse High\r\n10 ic\r\npulse\r\n-1\r\n--\r\n&\r\n");
    const auto r = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8, "--fire", "1@40", "--fire", "1@7", "--cycles",
                           "100", "--vcd", dir.File("o.vcd")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string vcd = dir.Read("o.vcd");
    EXPECT_NE(vcd.find("#7\n1!\n#17\n0!\n#40\n1!\n#50\n0!\n#100\n"), std::string::npos) << vcd;
}

// A workbook whose ADVANCEDKDX section attaches `kdx`.
std::string Attaching(const std::string& kdx) {
    return "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
           "## DEVICE:  DEMO8\r\n\r\n## ADVANCEDKDX\r\n" +
           kdx + "\r\n0\r\n&\r\n";
}

TEST(CliRun, AProgramCounterTraceStartsWhatWaitsForThePc) {
    test::CScratchDir dir;
    dir.Write("pc.kdx",
              "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n"
              "        wait until PC == 16#0040#;\n        report \"at 40\";\n        wait;\n"
              "    end process;\nend testbench;\n");
    dir.Write("w.sbs", Attaching(dir.File("pc.kdx")));
    dir.Write("pc.txt", "// cycle address\n0 0000\n12 0040\n30 0041\n");
    const auto traced = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8, "--pc-trace", dir.File("pc.txt"), "-q"});
    EXPECT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(traced.out, "12 12 us: at 40\n");
    EXPECT_EQ(traced.err, "");

    // A dump of the program counter, its times turned into cycles by the device's cycle time (1 us).
    dir.Write("pc.vcd",
              "$timescale 1 us $end\n$scope module cpu $end\n$var reg 16 ! PC $end\n$upscope $end\n"
              "$enddefinitions $end\n#0\nb0 !\n#12\nb1000000 !\n#30\nb1000001 !\n");
    const auto dumped = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8, "--pc-trace", dir.File("pc.vcd"), "-q"});
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, "12 12 us: at 40\n");

    const auto untraced = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8, "-q"});
    EXPECT_EQ(untraced.status, 0) << untraced.err;
    EXPECT_EQ(untraced.out, "");
    EXPECT_EQ(untraced.err,
              "note: process at line 3 (line 5): waits for the program counter, which never moves on "
              "this target: it never runs past that wait\n");

    dir.Write("bad.txt", "12 0040 R\n");
    const auto bad = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8, "--pc-trace", dir.File("bad.txt")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("pulsebook: " + dir.File("bad.txt") + ":1: ", 0), 0u) << bad.err;
}

TEST(CliRun, AProcessLoopingInZeroTimeStopsTheRunWithItsErrorAndTheDumpUpToThere) {
    test::CScratchDir dir;
    dir.Write("spin.kdx",
              "testbench for \"demo8\" is\nbegin\n    spin: process is\n    begin\n        wait for 3 ic;\n"
              "        loop\n            RB0 <= '1';\n        end loop;\n    end process spin;\nend testbench;\n");
    dir.Write("w.sbs", Attaching(dir.File("spin.kdx")));
    const auto r = RunCli({"run", dir.File("w.sbs"), "--device", kDemo8, "-q", "--vcd", dir.File("o.vcd")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pulsebook: " + dir.File("spin.kdx") +
                         ":6: cycle 3: spin: went round 100000 times without time passing\n");
    const std::string vcd = dir.Read("o.vcd");
    EXPECT_TRUE(vcd.ends_with("$dumpvars\nx!\n$end\n#3\n1!\n#4\n")) << vcd;
}

}  // namespace
}  // namespace pulsebook
