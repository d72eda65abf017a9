// pulsebook vcd and vcd-import as scripts see them: exit status, standard
// output and error, and the files written, for real runs of the binary.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "files/vcd_file.h"
#include "platform/file_io.h"
#include "resources/version.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

struct CRun {
    // Stays -1 unless the command exits normally, so it can match no expected exit status.
    int status = -1;
    std::string out, err;
};

// Wraps a string in single quotes, in which the shell takes every character as it is. A single
// quote cannot stand inside them, so it closes the quotes, adds an escaped quote and opens them
// again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The command with SOURCE_DATE_EPOCH set, so that the dump's date is fixed.
CRun RunCli(const std::vector<std::string>& args) {
    test::CScratchDir io;
    // The assignment in front holds for this one command and leaves the test's own environment
    // alone. The expected dump in the fixtures carries the date that belongs to this value, so the
    // two change together.
    std::string cmd = "SOURCE_DATE_EPOCH=1246611903 " + Quote(PULSEBOOK_CLI);
    // Each argument is quoted by itself, so blanks reach the program unchanged and an empty
    // argument still counts as one.
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(io.File("out")) + " 2>" + Quote(io.File("err"));
    const int raw = std::system(cmd.c_str());
    CRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = io.Read("out");
    r.err = io.Read("err");
    return r;
}

std::string Fixture(const std::string& name) { return std::string(PULSEBOOK_FIXTURES) + "/" + name; }
std::string FilesFixture(const std::string& name) {
    return std::string(PULSEBOOK_SOURCE_DIR) + "/tests/files/fixtures/" + name;
}
// A file that cannot be read gives a text naming its path, so a comparison fails with a readable
// reason instead of an exception.
std::string Slurp(const std::string& path) { return ReadWholeFile(path).value_or("(missing " + path + ")"); }

const std::string kDemo8 = test::DevicePath("demo8");

// The section of a workbook file from its keyword up to the next section.
std::string Section(const std::string& workbook, const std::string& keyword) {
    // The line break after the keyword makes the match end with the keyword, so a longer keyword
    // with the same beginning is not taken for it.
    const size_t start = workbook.find(keyword + "\r\n");
    if (start == std::string::npos) return "(no " + keyword + ")";
    // The next section is found by the line break before its ## mark. The search cannot hit the
    // section's own heading, whose line break lies before start.
    const size_t end = workbook.find("\r\n## ", start);
    // Adding 2 keeps the line break that ends the section's last line. In "## A\r\n1\r\n## B" the
    // break is found at 7, so 9 characters are returned, up to and with that break. The last
    // section runs to the end of the text.
    return workbook.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

std::string ExpectedDump() {
    std::string text = Slurp(Fixture("waveforms.expected.vcd"));
    const std::string mark = "@VERSION@";
    // The version text is filled in at run time, so the fixture need not change with it. The mark
    // must be in the fixture: replace throws when find has found nothing.
    text.replace(text.find(mark), mark.size(), ComponentVersionText());
    return text;
}

TEST(VcdCli, ExportsToAFileOrToStandardOutput) {
    test::CScratchDir dir;
    const std::string out = dir.File("w.vcd");
    auto r = RunCli({"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "--cycles", "14", "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Only the program's own error prefix is ruled out; notes on standard error are allowed in a
    // good export.
    EXPECT_EQ(r.err.find("pulsebook:"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(out), ExpectedDump());

    // The same command without -o must print exactly what it wrote to the file before.
    auto printed = RunCli({"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "--cycles", "14"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, ExpectedDump());

    // The bundled demo: its clock runs for ever, so the dump has the default length.
    auto demo = RunCli({"vcd", std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks/demo.sbs", "--device", kDemo8,
                        "--project", std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks"});
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_NE(demo.out.find("$timescale 1 us $end"), std::string::npos);
    // The message shows the last 40 characters of the dump. The size is tested first because
    // size() - 40 would wrap round to a huge number for a shorter text.
    EXPECT_TRUE(demo.out.ends_with("\n#1000\n")) << demo.out.substr(demo.out.size() > 40 ? demo.out.size() - 40 : 0);
}

TEST(VcdCli, ExportRefusalsWriteNothing) {
    test::CScratchDir dir;
    // The demo device without its instruction-cycle time.
    std::string device = Slurp(kDemo8);
    // The two leading blanks belong to the match, so the erase below starts at the beginning of
    // the line.
    const size_t line = device.find("  \"instructionCycle\"");
    ASSERT_NE(line, std::string::npos);
    // Erases up to and with the line break, so the whole line goes and the rest of the device
    // description stays as it was.
    device.erase(line, device.find('\n', line) + 1 - line);
    dir.Write("nocycle.json", device);
    const std::string out = dir.File("w.vcd");

    // The workbook's times are in us, so without a cycle time they cannot be turned into cycles.
    // The refusal must come before the output file is created.
    auto r = RunCli({"vcd", Fixture("waveforms.sbs"), "--device", dir.File("nocycle.json"), "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pulsebook: vcd: the Pin / Register Actions times are in us and the device gives no "
                         "instruction-cycle time to turn them into cycles\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(FileExists(out));

    // out is the same path as above, so the check that no file exists holds for both refusals.
    auto missing = RunCli({"vcd", dir.File("none.sbs"), "--device", kDemo8, "-o", out});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("message: Stimulus: error: Error loading Stimulus Workbook."), std::string::npos);
    EXPECT_FALSE(FileExists(out));

    // The folders no and such do not exist, so the dump itself is good and only the writing fails.
    auto unwritable = RunCli({"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "-o", dir.File("no/such/w.vcd")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("no/such/w.vcd: cannot write the file"), std::string::npos) << unwritable.err;
}

TEST(VcdCli, ATimetableThroughADumpAndBack) {
    test::CScratchDir dir;
    const std::string dump = dir.File("t.vcd"), back = dir.File("back.sbs"), resaved = dir.File("resaved.sbs");
    // Asserted, because every later step reads this dump.
    ASSERT_EQ(RunCli({"vcd", Fixture("roundtrip.sbs"), "--device", kDemo8, "-o", dump}).status, 0);
    auto r = RunCli({"vcd-import", dump, back, "--device", kDemo8});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The original as the component saves it, against the workbook the import saved.
    ASSERT_EQ(RunCli({"resave", Fixture("roundtrip.sbs"), resaved, "--device", kDemo8}).status, 0);
    EXPECT_EQ(Section(Slurp(back), "## PINREGACTIONS"), Section(Slurp(resaved), "## PINREGACTIONS"));
}

TEST(VcdCli, ImportIntoAWorkbookKeepsItsOtherPages) {
    test::CScratchDir dir;
    const std::string workbook = dir.File("w.sbs");
    // The import writes into the workbook it is given, so it works on a copy and the fixture stays
    // as it is.
    dir.Write("w.sbs", Slurp(Fixture("waveforms.sbs")));
    // NOPE is no signal of the device; it is reported as skipped and the other two are still
    // imported with status 0. --resample is needed because a pulse of RB0 is lost.
    auto r = RunCli({"vcd-import", FilesFixture("other_tool.vcd"), workbook, "--device", kDemo8, "--signals",
                     "RB0,STATUS.C,NOPE", "--resample"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: RB0: 2 changes fall within single cycles; 1 pulses are shorter than a cycle and are "
                         "lost\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("skipped: NOPE: the device has no such signal\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("note: Times in steps of 1 ns are counted in instruction cycles of 1 us, each change in the "
                         "first cycle at or after it.\n"),
              std::string::npos)
        << r.err;
    const std::string saved = Slurp(workbook);
    // The changes at 250, 750 and 1000 ns all fall into cycle 1; RB0 ends there at 0.
    EXPECT_EQ(Section(saved, "## PINREGACTIONS"),
              "## PINREGACTIONS\r\ncyc\r\nNo Repeat\r\nRB0\r\nSTATUS.C\r\n--\r\n"
              "0\r\nX\r\n0\r\n--\r\n1\r\n0\r\n1\r\n--\r\n&\r\n");
    // The clock page must be the fixture's own, which shows that the import replaced only the
    // timetable.
    EXPECT_EQ(Section(saved, "## CLOCK"), Section(Slurp(Fixture("waveforms.sbs")), "## CLOCK"));
}

std::string Waves(const std::string& name) { return std::string(PULSEBOOK_SOURCE_DIR) + "/tests/data/waves/" + name; }

TEST(VcdCli, PulsesLostWithinACycleAreToldAndRefusedUnlessResampled) {
    test::CScratchDir dir;
    const std::string workbook = dir.File("w.sbs");
    const std::vector<std::string> args = {
        "vcd-import", Waves("icarus_clock.vcd"), workbook, "--device", kDemo8, "--map", "clk=RB0"};
    // Without --resample the import is refused with status 1. The messages are compared whole, so
    // their order counts too: first the skipped variable, then the notes, then the refusal.
    auto r = RunCli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "skipped: tb.count (line 12): the device has no such signal\n"
              "note: Times in steps of 1 ns are counted in instruction cycles of 1 us, each change in the first "
              "cycle at or after it.\n"
              "note: RB0: 42 changes fall within single cycles; 21 pulses are shorter than a cycle and are lost\n"
              "pulsebook: " +
                  Waves("icarus_clock.vcd") +
                  ": 21 pulses are shorter than an instruction cycle and would be lost; resampled, each signal "
                  "keeps its last value in a cycle (give --resample to import it so)\n");
    EXPECT_FALSE(FileExists(workbook));

    // A copy of the same arguments plus the one flag, so nothing else can account for the
    // different result.
    auto resampled = args;
    resampled.push_back("--resample");
    r = RunCli(resampled);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: RB0: 42 changes fall within single cycles"), std::string::npos) << r.err;
    // Only the first cycle's 0 is left of the clock.
    EXPECT_EQ(Section(Slurp(workbook), "## PINREGACTIONS"),
              "## PINREGACTIONS\r\ncyc\r\nNo Repeat\r\nRB0\r\n--\r\n0\r\n0\r\n--\r\n&\r\n");
}

TEST(VcdCli, AMapByArgumentOrFileAndNamesInAnotherCase) {
    test::CScratchDir dir;
    // One small file covers what the reader must accept: a comment, an empty line, blanks round
    // the =, a line ending in \r\n, and a dump name with and without its scope.
    dir.Write("names.map", "# sigrok's channels\n\nD0 = RB0\r\nlibsigrok.D1=RB1\n");
    dir.Write("bad.map", "D0=RB0\nD1 RB1\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the dump, the workbook and the device
        // 1 is for a map that is read but cannot be used, 2 for a wrong argument or a map file
        // that is not there.
        int status;
        std::vector<std::string> errParts;
        const char* columns;  // the table's signal lines; empty: none saved
    } cases[] = {
        {"--map, twice", {"--map", "D0=RB0", "--map", "D1=RB1"}, 0, {}, "RB0\r\nRB1\r\n"},
        {"--map-file", {"--map-file", dir.File("names.map")}, 0, {}, "RB0\r\nRB1\r\n"},
        {"--map chooses with --signals", {"--map", "D0=RB0", "--map", "D1=RB1", "--signals", "RB1"}, 0, {}, "RB1\r\n"},
        {"a map to no signal",
         {"--map", "D0=NOPE"},
         1,
         {"the map gives D0 to NOPE, which is no signal of the device\n"},
         ""},
        {"a bad line in the map file",
         {"--map-file", dir.File("bad.map")},
         1,
         {"pulsebook: " + dir.File("bad.map") + ": line 2: \"D1 RB1\" is not DUMPNAME=SIGNAL\n"},
         ""},
        {"a --map without =", {"--map", "D0"}, 2, {"--map", "DUMPNAME=SIGNAL"}, ""},
        {"no map file", {"--map-file", dir.File("none.map")}, 2, {"none.map"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string workbook = dir.File("w.sbs");
        // Removed before each case, so a workbook saved by an earlier case can neither satisfy the
        // check for a file nor break the check for none.
        std::remove(workbook.c_str());
        std::vector<std::string> args = {"vcd-import", Waves("sigrok_demo.vcd"), workbook, "--device", kDemo8};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& part : c.errParts) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
        // A first character of zero means the empty string, the mark for a case that must save
        // nothing. Otherwise the text is searched with its neighbours, No Repeat before and --
        // after, so a signal too many or too few fails.
        if (*c.columns)
            EXPECT_NE(Slurp(workbook).find("No Repeat\r\n" + std::string(c.columns) + "--\r\n"), std::string::npos);
        else
            EXPECT_FALSE(FileExists(workbook));
    }

    // GHDL writes every name in lower case.
    const std::string workbook = dir.File("ghdl.sbs");
    auto r = RunCli({"vcd-import", Waves("ghdl_logic.vcd"), workbook, "--device", kDemo8});
    EXPECT_EQ(r.status, 0) << r.err;
    // A name that differs only in case is accepted, but the user is told which signal was taken
    // and where in the dump the name stands.
    EXPECT_NE(r.err.find("note: tb.rb0 (line 15) is taken as RB0: the device has no signal of its exact name\n"),
              std::string::npos)
        << r.err;
    // The first row is cycle 2, with RB0 at 1 and PORTC at F0.
    EXPECT_NE(Slurp(workbook).find("No Repeat\r\nRB0\r\nPORTC\r\n--\r\n2\r\n1\r\nF0\r\n"), std::string::npos);
}

// Each variable's value at every cycle of a dump, by its full path: its
// changes stepped through at each multiple of the cycle's time steps.
std::map<std::string, std::vector<std::string>> ValuesByCycle(const std::string& text, uint64_t steps,
                                                              uint64_t cycles) {
    const CVcdDump dump = ReadVcd(text);
    std::map<std::string, std::vector<std::string>> values;
    for (const CVcdVariable& v : dump.variables) {
        std::string path;
        for (const std::string& s : v.scopes) path += s + ".";
        path += v.reference;
        std::vector<std::string>& out = values[path];
        // Until its first change a variable has the value x in every bit.
        std::string value(v.width, 'x');
        size_t at = 0;
        for (uint64_t cycle = 0; cycle < cycles; ++cycle) {
            // The index at only moves forward, so the changes must be in order of time. A change
            // at exactly cycle * steps counts for that cycle: with 25 steps, cycle 2 takes
            // everything up to time 50. When several changes of one variable fall in between, the
            // last one stays.
            for (; at < dump.changes.size() && dump.changes[at].time <= cycle * steps; ++at)
                if (dump.changes[at].code == v.code) value = VcdExtend(dump.changes[at].value, v.width);
            out.push_back(value);
        }
    }
    return values;
}

// Asks the shell whether it can find the program, so that a test can be skipped where the tool is
// not installed. The name goes into the command unquoted, so it must be a plain word.
bool HasProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Export, GTKWave's vcd2fst and fst2vcd, import into a new workbook and
// export again: every signal has the same value at every cycle, on devices
// whose cycle is a whole unit and on two whose cycle is not.
TEST(VcdCli, ARoundTripThroughGtkwavesConvertersKeepsEveryCycle) {
    if (!HasProgram("vcd2fst") || !HasProgram("fst2vcd"))
        GTEST_SKIP() << "GTKWave's vcd2fst and fst2vcd are not installed";
    struct Case {
        const char* device;
        const char* timescale;
        // The cycle divided by the timescale: 250 ns in steps of 10 ns is 25, and 62.5 ns in steps
        // of 100 ps is 625. A wrong number here would sample the dumps at the wrong times.
        uint64_t steps;  // time steps per cycle
    } cases[] = {
        {"demo8-1us.json", "1 us", 1}, {"demo8-250ns.json", "10 ns", 25}, {"demo8-62.5ns.json", "100 ps", 625}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        test::CScratchDir dir;
        const std::string device = Waves(std::string("devices/") + c.device);
        auto r =
            RunCli({"vcd", Fixture("waveforms.sbs"), "--device", device, "--cycles", "300", "-o", dir.File("a.vcd")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string a = Slurp(dir.File("a.vcd"));
        EXPECT_NE(a.find("$timescale " + std::string(c.timescale) + " $end"), std::string::npos);
        // The second converter runs only if the first succeeded, and the status of the whole line
        // shows a failure of either.
        const std::string convert = "vcd2fst " + Quote(dir.File("a.vcd")) + " " + Quote(dir.File("a.fst")) +
                                    " >/dev/null 2>&1 && fst2vcd " + Quote(dir.File("a.fst")) + " >" +
                                    Quote(dir.File("b.vcd")) + " 2>/dev/null";
        ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
        r = RunCli({"vcd-import", dir.File("b.vcd"), dir.File("b.sbs"), "--device", device});
        ASSERT_EQ(r.status, 0) << r.err;
        // The export puts every change on a cycle boundary, so the import must not report any
        // change inside a cycle, however fine the time steps are.
        EXPECT_EQ(r.err.find("within single cycles"), std::string::npos) << r.err;
        r = RunCli({"vcd", dir.File("b.sbs"), "--device", device, "--cycles", "300", "-o", dir.File("c.vcd")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The dumps are compared by the value at each cycle, not as text, since converters and
        // import are free to write the same waveform in another way.
        const auto before = ValuesByCycle(a, c.steps, 300),
                   after = ValuesByCycle(Slurp(dir.File("c.vcd")), c.steps, 300);
        // Equal sizes, together with the lookup of each path below, mean that both dumps have the
        // same variables and the second has no extra one.
        ASSERT_EQ(before.size(), after.size());
        for (const auto& [path, values] : before) {
            ASSERT_TRUE(after.count(path)) << path;
            EXPECT_EQ(after.at(path), values) << path;
        }
    }
}

// sigrok 0.5 shows a dump that holds a vector as an empty capture; split
// into wires, every bit is a channel with its samples.
TEST(VcdCli, SplitVectorsAreChannelsOfALogicAnalysersSoftware) {
    if (!HasProgram("sigrok-cli")) GTEST_SKIP() << "sigrok-cli is not installed";
    test::CScratchDir dir;
    // Exports 64 cycles, with or without split vectors, and returns what sigrok-cli prints for the
    // dump. Its error output goes into the same text, so a failed check shows it too.
    const auto shown = [&](bool split) {
        std::vector<std::string> args = {"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "--cycles", "64",
                                         "-o",  dir.File("a.vcd")};
        if (split) args.push_back("--split-vectors");
        EXPECT_EQ(RunCli(args).status, 0);
        const std::string command =
            "sigrok-cli -i " + Quote(dir.File("a.vcd")) + " -I vcd -O bits >" + Quote(dir.File("bits")) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return Slurp(dir.File("bits"));
    };
    // The command still ends with status 0 for the unsplit dump, so only the absent channel shows
    // that nothing was read.
    EXPECT_EQ(shown(false).find("RB0:"), std::string::npos);  // its own limit: nothing at all
    const std::string bits = shown(true);
    // The rate of 1 MHz is one sample per cycle of 1 us, so the n-th digit of a channel is its
    // value in cycle n, counted from 0.
    EXPECT_NE(bits.find("Acquisition with 22/22 channels at 1 MHz"), std::string::npos) << bits;
    // PORTC is 3C from cycle 5 on: bits 2 to 5.
    for (const char* line : {"PORTC.0:00000000 ", "PORTC.2:00000111 ", "PORTC.5:00000111 ", "PORTC.6:00000000 ",
                             "RB0:11111000 ", "CHS.0:00000000 0000111", "RB2:00111001 "})
        EXPECT_NE(bits.find(std::string("\n") + line), std::string::npos) << line << "\n" << bits;
}

TEST(VcdCli, MoreChangesThanAskedForAreRefused) {
    test::CScratchDir dir;
    // 80 cycles hold more than 30 changes: the heartbeat clock on RB2 alone makes 32.
    auto r = RunCli({"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "--cycles", "80", "--max-changes", "30", "-o",
                     dir.File("a.vcd")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pulsebook: vcd: more than 30 value changes in the first 80 cycles: ask for fewer cycles\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(FileExists(dir.File("a.vcd")));
    // The same export with a higher limit succeeds. The file was checked to be absent just before,
    // so it must come from this run.
    r = RunCli({"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "--cycles", "80", "--max-changes", "1000", "-o",
                dir.File("a.vcd")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(FileExists(dir.File("a.vcd")));
}

TEST(VcdCli, AMalformedDumpIsRefusedNamingItsLine) {
    test::CScratchDir dir;
    dir.Write("bad.vcd", "$var wire 1 ! RB0 $end\n$enddefinitions $end\n#0\nb12 !\n");
    auto r = RunCli({"vcd-import", dir.File("bad.vcd"), dir.File("w.sbs"), "--device", kDemo8});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "pulsebook: " + dir.File("bad.vcd") +
            ": line 4: the vector value \"b12\" has a bit other than 0, 1, x, z or one of std_logic's U, W, L, H and -\n");
    // The dump is refused as a whole, so no workbook is started for it.
    EXPECT_FALSE(FileExists(dir.File("w.sbs")));
}

TEST(VcdCli, Usage) {
    for (const char* cmd : {"vcd", "vcd-import"}) {
        // Help that was asked for goes to standard output with status 0, so it can be piped like a
        // result.
        auto h = RunCli({cmd, "--help"});
        EXPECT_EQ(h.status, 0) << cmd;
        EXPECT_NE(h.out.find("--device"), std::string::npos) << cmd;
    }
    test::CScratchDir dir;
    struct Case {
        // Wrong calls end with status 2, among them a count of 0 cycles and an import that names
        // no workbook. A dump that cannot be found also gives 2 in vcd-import, whereas vcd gives 1
        // for a workbook that cannot be loaded.
        std::vector<std::string> args;
        const char* errPart;
    } cases[] = {
        {{"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "--cycles", "0"}, "--cycles"},
        {{"vcd", Fixture("waveforms.sbs"), "--device", kDemo8, "--cycles", "many"}, "--cycles"},
        {{"vcd-import", dir.File("none.vcd"), dir.File("w.sbs"), "--device", kDemo8}, "none.vcd"},
        {{"vcd-import", FilesFixture("other_tool.vcd"), "--device", kDemo8}, "workbook"},
    };
    for (const auto& c : cases) {
        auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << ": " << r.err;
        // Only a part of the message is tested, the option, file or argument at fault, so the rest
        // of the wording may change.
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace pulsebook
