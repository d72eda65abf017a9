// The conventions every command keeps, seen from outside the process: the
// texts of usage errors, the version, "-o -" and --quiet.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "files/workbook_file.h"
#include "platform/file_io.h"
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
        // A command's option before the command is named, not the option the command then lacks.
        {{"--device", kDemo8, "generate", w},
         "pulsebook: --device goes after the command (pulsebook COMMAND --device ...); see pulsebook --help\n"},
        {{"--quiet", "generate", w, "--device", kDemo8},
         "pulsebook: --quiet goes after the command (pulsebook COMMAND --quiet ...); see pulsebook --help\n"},
        {{"--bogus", "generate", w, "--device", kDemo8},
         "pulsebook: unknown option \"--bogus\"; see pulsebook --help\n"},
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

namespace pulsebook {
namespace {

using test::RunCli;
using test::RunShell;

const std::string kDemo8Device = test::DevicePath("demo8");
const std::string kFixtureDir = PULSEBOOK_FIXTURES;

// A word near a command or option is offered; one far from all is not.
TEST(CliConventions, AnUnknownWordNamesTheNearestCommandOrOption) {
    const std::string w = kFixtureDir + "/old140.sbs";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"genrate"}, "pulsebook: unknown command \"genrate\" (did you mean \"generate\"?); see pulsebook --help\n"},
        {{"chek", w}, "pulsebook: unknown command \"chek\" (did you mean \"check\"?); see pulsebook --help\n"},
        {{"vcd-imprt"},
         "pulsebook: unknown command \"vcd-imprt\" (did you mean \"vcd-import\"?); see pulsebook --help\n"},
        {{"explode"}, "pulsebook: unknown command \"explode\"; see pulsebook --help\n"},
        {{"--verison"},
         "pulsebook: unknown option \"--verison\" (did you mean \"--version\"?); see pulsebook --help\n"},
        // The unknown word is told before the option it leaves missing.
        {{"generate", w, "--devic", kDemo8Device},
         "pulsebook generate: unknown option \"--devic\" (did you mean \"--device\"?); see pulsebook generate --help\n"},
        {{"fire", w, "--device", kDemo8Device, "--rows", "1"},
         "pulsebook fire: unknown option \"--rows\" (did you mean \"--row\"?); see pulsebook fire --help\n"},
        {{"check", w, "--device", kDemo8Device, "--fromat=json"},
         "pulsebook check: unknown option \"--fromat\" (did you mean \"--format\"?); see pulsebook check --help\n"},
        {{"generate", w, "--device", kDemo8Device, "--zzzzzz"},
         "pulsebook generate: unknown option \"--zzzzzz\"; see pulsebook generate --help\n"},
        {{"help", "genrate"},
         "pulsebook help: unknown command \"genrate\" (did you mean \"generate\"?); see pulsebook --help\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// The parser's own wording never reaches the user: each misuse reads in ours.
TEST(CliConventions, TheParsersOwnWordingIsNeverShown) {
    const std::string w = kFixtureDir + "/old140.sbs";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"generate", w, "--device", kDemo8Device, "--device", kDemo8Device}, "--device is given more than once"},
        {{"generate", w, "--device", kDemo8Device, "-o", "a.kdx", "-o", "b.kdx"}, "--output is given more than once"},
        {{"check", w, "--device", kDemo8Device, "--format", "text", "--format", "json"},
         "--format is given more than once"},
        {{"fire", w, "--device", kDemo8Device, "--row", "1", "--times", "2", "--times", "3"},
         "--times is given more than once"},
        {{"run", w, "--device", kDemo8Device, "--cycles", "5", "--time", "5"},
         "--cycles and --time cannot be given together"},
        {{"vcd-import", kFixtureDir + "/none.vcd", "w.sbs", "--device", kDemo8Device},
         "dump must name a file that exists, not \"" + kFixtureDir + "/none.vcd\""},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, "pulsebook " + c.args[0] + ": " + c.err + "; see pulsebook " + c.args[0] + " --help\n");
        for (const char* theirs : {"At Most", "required but received", "excludes", "File does not exist", "Expected"})
            EXPECT_EQ(r.err.find(theirs), std::string::npos) << r.err;
    }
}

// help, help COMMAND and COMMAND --help print the same texts; every command's
// help has one or two examples of itself and says its exit statuses, in one
// placeholder style.
TEST(CliConventions, EveryHelpHasExamplesExitStatusesAndOnePlaceholderStyle) {
    const auto top = RunCli({"help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.out, RunCli({"--help"}).out);
    std::vector<std::string> commands;
    std::istringstream lines(top.out.substr(top.out.find("Subcommands:\n") + 13));
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    ASSERT_GE(commands.size(), 12u) << top.out;
    for (const std::string& command : commands) {
        const auto help = RunCli({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(RunCli({"help", command}).out, help.out) << command;
        const size_t examples = help.out.find("\nExamples:\n");
        ASSERT_NE(examples, std::string::npos) << help.out;
        std::istringstream after(help.out.substr(examples + 11));
        int count = 0;
        for (std::string line; std::getline(after, line) && !line.empty(); ++count)
            EXPECT_TRUE(line == "  pulsebook " + command || line.rfind("  pulsebook " + command + " ", 0) == 0) << line;
        EXPECT_GE(count, 1) << command;
        EXPECT_LE(count, 2) << command;
        EXPECT_NE(help.out.find("\nExit status: 0 "), std::string::npos) << command;
        for (const char* other : {" TEXT", " INT", " UINT", ":FILE", ":POSITIVE", "Positionals", "Excludes"})
            EXPECT_EQ(help.out.find(other), std::string::npos) << command << ": " << other;
    }
    // The answer's help says every word it takes.
    EXPECT_NE(RunCli({"generate", "--help"}).out.find("with yes, no or cancel"), std::string::npos);
}

// "--" ends the options; "-" is standard input as the workbook.
TEST(CliConventions, DoubleDashEndsTheOptionsAndDashReadsStandardInput) {
    test::CScratchDir dir;
    const std::string text = test::Slurp(kFixtureDir + "/old140.sbs");
    dir.Write("-x.sbs", text);
    const std::string cli = test::Quote(PULSEBOOK_CLI);
    const std::string device = " --device " + test::Quote(kDemo8Device) + " -q";
    const auto named =
        RunShell("cd " + test::Quote(dir.Path().string()) + " && " + cli + " generate" + device + " -o - -- -x.sbs");
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find("end testbench;"), std::string::npos);
    const auto refused =
        RunShell("cd " + test::Quote(dir.Path().string()) + " && " + cli + " generate" + device + " -x.sbs");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "pulsebook generate: unknown option \"-x\" (the file \"-x.sbs\" goes after --); see pulsebook generate "
              "--help\n");

    const auto piped = RunShell(cli + " generate -" + device + " -o - < " + test::Quote(dir.File("-x.sbs")));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, named.out);
    // The load names standard input; a refused header says where.
    const auto loud =
        RunShell(cli + " check - --device " + test::Quote(kDemo8Device) + " < " + test::Quote(dir.File("-x.sbs")));
    EXPECT_EQ(loud.status, 0) << loud.err;
    EXPECT_EQ(loud.err, "output: Workbook \"(standard input)\" loaded successfully.\n");
    const auto other = RunShell(cli + " generate - --device " + test::Quote(test::DevicePath("demo16")) + " < " +
                                test::Quote(dir.File("-x.sbs")));
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("pulsebook: (standard input): line 5: the workbook is for the device \"DEMO8\"; the "
                             "device loaded is \"DEMO16\"\n"),
              std::string::npos)
        << other.err;
    // Bounded as a file is: one byte past the limit is refused with the reason, before it is all held.
    const auto big =
        RunShell("head -c " + std::to_string(kMaxFileBytes + 1) + " /dev/zero | " + cli + " generate -" + device);
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.err.find("message: Stimulus: error: Error loading Stimulus Workbook.\npulsebook: (standard input): "),
              std::string::npos)
        << big.err;
}

// "-o -" (and "-" as the output) writes standard output for every command
// that writes a file, the same text the file would hold; no file named "-".
TEST(CliConventions, DashAsTheOutputWritesStandardOutputForEveryCommand) {
    test::CScratchDir dir;
    dir.Write("clocks.psti", test::Slurp(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/legacy/clocks.psti"));
    const std::string w = kFixtureDir + "/waveforms.sbs";
    struct Case {
        std::vector<std::string> toFile, toOutput;
        std::string file;
    } cases[] = {
        {{"vcd", w, "--cycles", "14", "-o", dir.File("x.vcd")},
         {"vcd", w, "--cycles", "14", "-o", "-"},
         dir.File("x.vcd")},
        {{"resave", w, dir.File("x.sbs")}, {"resave", w, "-"}, dir.File("x.sbs")},
        {{"new", dir.File("n.sbs")}, {"new", "-"}, dir.File("n.sbs")},
        {{"vcd-import", kFixtureDir + "/waveforms.expected.vcd", dir.File("i.sbs")},
         {"vcd-import", kFixtureDir + "/waveforms.expected.vcd", "-"},
         dir.File("i.sbs")},
        {{"import", dir.File("clocks.psti"), "--save", dir.File("c.sbs")},
         {"import", dir.File("clocks.psti"), "--save", "-"},
         dir.File("c.sbs")},
    };
    for (const auto& c : cases) {
        auto toFile = c.toFile, toOutput = c.toOutput;
        for (auto* args : {&toFile, &toOutput}) args->insert(args->end(), {"--device", kDemo8Device, "-q"});
        const auto written = RunCli(toFile, dir.Path().string(), {"SOURCE_DATE_EPOCH=1246611903"});
        ASSERT_EQ(written.status, 0) << written.err;
        const auto printed = RunCli(toOutput, dir.Path().string(), {"SOURCE_DATE_EPOCH=1246611903"});
        ASSERT_EQ(printed.status, 0) << printed.err;
        EXPECT_EQ(printed.out, test::Slurp(c.file)) << c.toOutput[0];
        EXPECT_FALSE(std::filesystem::exists(dir.File("-"))) << c.toOutput[0];
    }
    // A folder that is not there: the system's reason.
    const auto nodir = RunCli({"vcd", w, "--device", kDemo8Device, "-o", dir.File("nodir/x.vcd")});
    EXPECT_EQ(nodir.status, 1);
    EXPECT_NE(
        nodir.err.find("pulsebook: " + dir.File("nodir/x.vcd") + ": cannot write the file: No such file or directory"),
        std::string::npos)
        << nodir.err;
}

// No status but 0 without a line on standard error, --quiet or not; and a
// run that showed an error box does not end with 0.
TEST(CliConventions, NoFailureWithoutALineAndNoErrorBoxWithStatusZero) {
    test::CScratchDir dir;
    dir.Write("empty.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
              "## DEVICE:  DEMO8\r\n\r\n");
    for (const char* name : {"clocks.psti"})
        dir.Write(name, test::Slurp(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/legacy/" + name));
    // What the README's import example writes: the attached KDX file runs in place of the workbook.
    const auto imported =
        RunCli({"import", dir.File("clocks.psti"), "--save", dir.File("clocks.sbs"), "--device", kDemo8Device, "-q"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string findings = kFixtureDir + "/findings.sbs";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string last;  // the last line of standard error
        std::string loud;  // the same without --quiet, when it differs
    } cases[] = {
        {{"generate", dir.File("empty.sbs")},
         1,
         "pulsebook: " + dir.File("empty.sbs") + ": nothing to generate: no synchronous stimulus",
         "output: Please define some synchronous stimulus first."},
        {{"generate", dir.File("clocks.sbs")},
         1,
         "pulsebook: " + dir.File("clocks.sbs") + ": nothing to generate: the attached KDX file " +
             dir.File("clocks.kdx") + " runs in place of the workbook's stimulus",
         {}},
        {{"fire", dir.File("empty.sbs"), "--row", "1"},
         1,
         "pulsebook: row 1 is not a row of the Asynch sheet of " + dir.File("empty.sbs") + " (it has 0)",
         {}},
        // The testbench is printed, but the load showed that a data file is missing.
        {{"generate", findings, "--project", kFixtureDir},
         1,
         "pulsebook generate: an error was shown above, so the command did not succeed",
         {}},
        {{"vcd", findings, "--project", kFixtureDir},
         1,
         "pulsebook vcd: an error was shown above, so the command did not succeed",
         {}},
        {{"fire", findings, "--row", "1", "--project", kFixtureDir},
         1,
         "pulsebook fire: an error was shown above, so the command did not succeed",
         {}},
    };
    for (const auto& c : cases)
        for (const bool quiet : {false, true}) {
            auto args = c.args;
            args.insert(args.end(), {"--device", kDemo8Device});
            if (quiet) args.push_back("-q");
            const auto r = RunCli(args);
            EXPECT_EQ(r.status, c.status) << args[1] << " " << quiet;
            ASSERT_FALSE(r.err.empty()) << args[1] << " " << quiet;
            const size_t last = r.err.rfind('\n', r.err.size() - 2);
            EXPECT_EQ(r.err.substr(last == std::string::npos ? 0 : last + 1),
                      (quiet || c.loud.empty() ? c.last : c.loud) + "\n")
                << quiet;
        }
}

}  // namespace
}  // namespace pulsebook
