// The conventions every command keeps, seen from outside the process: the
// texts of usage errors, the version, "-o -" and --quiet.
#include <gtest/gtest.h>

#include "files/workbook_file.h"
#include "tests/apps/cli_run.h"

namespace pulsebook {
namespace {

using test::RunCli;

const std::string kDemo8 = test::DevicePath("demo8");
const std::string kFixtures = PULSEBOOK_FIXTURES;

TEST(CliConventions, UsageErrorsNameTheWordAndTheRangeWithStatusTwo) {
    test::CScratchDir dir;
    dir.Write("w.sbs", "");
    const std::string w = dir.File("w.sbs");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "pulsebook: a command is required; see pulsebook --help\n"},
        {{"explode"}, "pulsebook: unknown command \"explode\"; see pulsebook --help\n"},
        {{"explode", "--device", kDemo8}, "pulsebook: unknown command \"explode\"; see pulsebook --help\n"},
        {{"--bogus"}, "pulsebook: unknown option \"--bogus\"; see pulsebook --help\n"},
        {{"generate", w, "--device", kDemo8, "--bogus"},
         "pulsebook generate: unknown option \"--bogus\"; see pulsebook generate --help\n"},
        {{"resave", w, w, w, "--device", kDemo8},
         "pulsebook resave: unexpected argument \"" + w + "\"; see pulsebook resave --help\n"},
        {{"generate", w}, "pulsebook generate: --device is required; see pulsebook generate --help\n"},
        {{"generate", w, "--device"}, "pulsebook generate: --device needs a value; see pulsebook generate --help\n"},
        {{"generate", w, "--device", dir.File("none.json")},
         "pulsebook generate: --device must name a file that exists, not \"" + dir.File("none.json") +
             "\"; see pulsebook generate --help\n"},
        {{"generate", w, "--device", kDemo8, "--project", dir.File("nowhere")},
         "pulsebook generate: --project must name a folder that exists, not \"" + dir.File("nowhere") +
             "\"; see pulsebook generate --help\n"},
        {{"generate", w, "--device", kDemo8, "--answer", "maybe"},
         "pulsebook generate: --answer must be yes, no or cancel, not \"maybe\"; see pulsebook generate --help\n"},
        {{"fire", w, "--device", kDemo8}, "pulsebook fire: --row is required; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "0"},
         "pulsebook fire: --row must be 1 or more; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "-3"},
         "pulsebook fire: --row must be 1 or more; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "-99999999999999999999"},
         "pulsebook fire: --row must be 1 or more; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "2", "--times", "0"},
         "pulsebook fire: --times must be 1 or more; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "99999999999999999999"},
         "pulsebook fire: --row must be at most 2147483647; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "2147483648"},
         "pulsebook fire: --row must be at most 2147483647; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "3x"},
         "pulsebook fire: --row must be a whole number, 1 or more, not \"3x\"; see pulsebook fire --help\n"},
        {{"fire", w, "--device", kDemo8, "--row", "1.5"},
         "pulsebook fire: --row must be a whole number, 1 or more, not \"1.5\"; see pulsebook fire --help\n"},
        // Counts of 64 bits say their range in words too.
        {{"vcd", w, "--device", kDemo8, "--cycles", "0"},
         "pulsebook vcd: --cycles must be 1 or more; see pulsebook vcd --help\n"},
        {{"vcd", w, "--device", kDemo8, "--cycles", "-1"},
         "pulsebook vcd: --cycles must be 1 or more; see pulsebook vcd --help\n"},
        {{"vcd", w, "--device", kDemo8, "--cycles", "18446744073709551616"},
         "pulsebook vcd: --cycles must be at most 18446744073709551615; see pulsebook vcd --help\n"},
        {{"vcd", w, "--device", kDemo8, "--max-changes", "1e3"},
         "pulsebook vcd: --max-changes must be a whole number, 1 or more, not \"1e3\"; see pulsebook vcd --help\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
    }
    // The largest row number passes the check (and is then no row of the sheet).
    EXPECT_EQ(RunCli({"fire", w, "--device", kDemo8, "--row", "2147483647"}).status, 1);
}

TEST(CliConventions, ADeviceFileWithAKeyGivenTwiceIsRefusedNamingIt) {
    test::CScratchDir dir;
    std::string device = test::Slurp(kDemo8);
    // A second "programHigh" in the properties: the reader would otherwise keep the last one.
    device.insert(device.find("\"programLow\""), "\"programHigh\": 7, ");
    dir.Write("twice.json", device);
    const auto r = RunCli({"generate", kFixtures + "/old140.sbs", "--device", dir.File("twice.json")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pulsebook: " + dir.File("twice.json") + ": key \"properties.programHigh\": given twice\n");
    EXPECT_EQ(r.out, "");
}

TEST(CliConventions, VersionNamesProgramFormatAndLibraries) {
    for (const char* flag : {"--version", "-V"}) {
        const auto r = RunCli({flag});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.err, "");
        std::istringstream lines(r.out);
        std::string program, format, libraries, more;
        std::getline(lines, program);
        std::getline(lines, format);
        std::getline(lines, libraries);
        EXPECT_FALSE(std::getline(lines, more)) << r.out;
        EXPECT_EQ(program.rfind("pulsebook ", 0), 0u) << r.out;
        EXPECT_GT(program.size(), std::string("pulsebook ").size());
        EXPECT_EQ(format, std::string("workbook format ") + kWorkbookFormat);
        EXPECT_EQ(libraries.rfind("built with CLI11 ", 0), 0u) << r.out;
        EXPECT_NE(libraries.find(", nlohmann-json 3."), std::string::npos) << r.out;
    }
}

TEST(CliConventions, OutputDashWritesTheFileFormToStandardOutput) {
    test::CScratchDir dir;
    const std::vector<std::string> common = {"generate", kFixtures + "/old140.sbs", "--device", kDemo8};
    auto args = common;
    args.insert(args.end(), {"-o", "-"});
    const auto piped = RunCli(args, {}, {"SOURCE_DATE_EPOCH=1246611903"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    args = common;
    args.insert(args.end(), {"-o", dir.File("x.kdx")});
    const auto written = RunCli(args, {}, {"SOURCE_DATE_EPOCH=1246611903"});
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string file = dir.Read("x.kdx");
    // The same bytes as the file but for the line naming where the text went.
    const std::string named = "// " + dir.File("x.kdx") + "\r\n";
    ASSERT_NE(file.find(named), std::string::npos);
    std::string expected = file;
    expected.replace(expected.find(named), named.size(), "// (standard output)\r\n");
    EXPECT_EQ(piped.out, expected);
    EXPECT_NE(piped.out.find("\r\nend testbench;\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("-"));  // no file of that name appeared here either
    EXPECT_EQ(piped.err, written.err);
}

TEST(CliConventions, QuietKeepsOnlyErrorsAndWarnings) {
    test::CScratchDir dir;
    dir.Write("a.kdx", "testbench for \"demo8\" is\r\nbegin\r\nend testbench;\r\n");
    dir.Write("other.kdx", "testbench for \"demo16\" is\nbegin\n    p;\nend testbench;\n");
    dir.Write("empty.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
              "## DEVICE:  DEMO8\r\n\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string loud, quiet;  // standard error without and with --quiet
    } cases[] = {
        // Output-window lines only.
        {{"generate", kFixtures + "/old140.sbs"},
         0,
         "output: Workbook \"" + kFixtures +
             "/old140.sbs\" loaded successfully.\n"
             "output: Synchronous stimulus applied successfully.\n",
         ""},
        // A notice (information box) goes; the load line too; the reason of the status stays.
        {{"generate", dir.File("empty.sbs"), "-o", dir.File("x.kdx")},
         1,
         "output: Workbook \"" + dir.File("empty.sbs") +
             "\" loaded successfully.\n"
             "message: Stimulus: information: Nothing to generate. Please define some synchronous stimulus first.\n",
         "pulsebook: " + dir.File("empty.sbs") + ": nothing to generate: no synchronous stimulus\n"},
        {{"generate", dir.File("empty.sbs")},
         1,
         "output: Workbook \"" + dir.File("empty.sbs") +
             "\" loaded successfully.\n"
             "output: Please define some synchronous stimulus first.\n",
         "pulsebook: " + dir.File("empty.sbs") + ": nothing to generate: no synchronous stimulus\n"},
        // A warning and an error stay.
        {{"import", dir.File("other.kdx"), "--into", dir.File("a.kdx")},
         1,
         "message: Stimulus: exclamation: configuration testbench's do not match.\n"
         "message: Stimulus: error: Failed to Import stimulus file " +
             dir.File("other.kdx") + "\n",
         "message: Stimulus: exclamation: configuration testbench's do not match.\n"
         "message: Stimulus: error: Failed to Import stimulus file " +
             dir.File("other.kdx") + "\n"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--device", kDemo8});
        const auto loud = RunCli(args);
        args.push_back("--quiet");
        const auto quiet = RunCli(args);
        args.back() = "-q";
        const auto q = RunCli(args);
        EXPECT_EQ(loud.status, c.status) << c.args[0];
        EXPECT_EQ(quiet.status, c.status) << c.args[0];
        EXPECT_EQ(loud.err, c.loud);
        EXPECT_EQ(quiet.err, c.quiet);
        EXPECT_EQ(q.err, c.quiet);
        EXPECT_EQ(quiet.out, loud.out);
    }
}

}  // namespace
}  // namespace pulsebook
