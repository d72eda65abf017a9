// Waveforms through the real component: a workbook's timetable and clocks
// exported as a whole dump, the export's refusals, a timetable through an
// export and an import unchanged, and the dump of another tool imported with
// and without the device's instruction-cycle time.
#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "component/vcd_waveforms.h"
#include "component/workbook_check.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"
#include "resources/version.h"
#include "sheets/pinreg/pinreg_page.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/findings.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

const std::string kHeader =
    "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
    "## DEVICE:  DEMO8\r\n\r\n";

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// The component with every page this build has, on the demo device.
struct CSession : test::CEmbeddingFixture {
    CSession() : CEmbeddingFixture({.device = test::DemoDevice()}, CreateStandardPage) { embedding.Embed(); }

    void Load(const std::string& sections) {
        test::CScratchDir dir;
        dir.Write("w.sbs", kHeader + sections);
        ASSERT_TRUE(LoadWorkbook(Module(), dir.File("w.sbs"))) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    }
    CPinRegActionsPage& PinReg() { return *dynamic_cast<CPinRegActionsPage*>(Module().Page(PageId::PinReg)); }
    std::string PinRegSection() {
        CStringWriter out;
        PinReg().SaveSection(out);
        return out.Take();
    }
    std::string Export(const CVcdExportOptions& options, std::string* error = nullptr) {
        CStringWriter out;
        std::string why;
        const bool ok = ExportVcd(Module(), options, out, why);
        if (error) *error = why;
        EXPECT_EQ(ok, why.empty());
        return out.Take();
    }
};

const std::string kTimetableAndClocks = Lines({
    "## PINREGACTIONS",
    "cyc",
    "No Repeat",
    "RB0",
    "PORTC",
    "ADCON0.CHS",
    "TMR1L",
    "--",
    "0",
    "1",
    "X",
    "000",
    "00",
    "--",
    "5",
    "0",
    "3C",
    "X",
    "X",
    "--",
    "12",
    "X",
    "X",
    "101",
    "FF",
    "--",
    "&",
    "## CLOCK",
    "hb",
    "RB2",
    "Always",
    "Never",
    "Low",
    "3",
    "2",
    "",
    "--",
    "",
    "RC0",
    "10 cyc",
    "20 cyc",
    "High",
    "1",
    "1",
    "tick",
    "--",
    "pcclk",
    "RC1",
    "PC = main",
    "Never",
    "Low",
    "1",
    "1",
    "",
    "--",
    "&",
});

TEST(VcdExport, TheTimetableAndTheAbsoluteClocksCycleByCycle) {
    CSession s;
    s.Load(kTimetableAndClocks);
    const std::string vcd = s.Export({.cycles = 14, .cyclePs = 1'000'000});
    EXPECT_EQ(vcd,
              "$date\n    7/3/2009 09:05:03\n$end\n"
              "$version\n    Pulsebook " +
                  ComponentVersionText() +
                  "\n$end\n"
                  "$comment\n    Pulsebook: one time step is one instruction cycle\n$end\n"
                  "$comment\n    The first 14 instruction cycles of the Pin / Register Actions timetable and the "
                  "clocks on DEMO8, as their processes drive them.\n$end\n"
                  "$comment\n    Conditions that depend on the running program (program counter, pin levels) are "
                  "not simulated: clocks that begin or end on them are left out.\n$end\n"
                  "$comment\n    The clock pcclk on RC1 is left out: its Begin \"PC = main\" is not \"At Start\" or "
                  "an absolute cycle count.\n$end\n"
                  "$timescale 1 us $end\n"
                  "$scope module DEMO8 $end\n"
                  "    $var wire 1 ! RB0 $end\n"
                  "    $var reg 8 \" PORTC $end\n"
                  "    $scope module ADCON0 $end\n"
                  "        $var reg 3 % CHS $end\n"
                  "    $upscope $end\n"
                  "    $var reg 8 & TMR1L $end\n"
                  "    $var wire 1 ' RB2 $end\n"
                  "    $var wire 1 ( RC0 $end\n"
                  "$upscope $end\n"
                  "$enddefinitions $end\n"
                  "#0\n$dumpvars\n1!\nbxxxxxxxx \"\nb000 %\nb00000000 &\n0'\nx(\n$end\n"
                  "#2\n1'\n"
                  "#5\n0!\nb00111100 \"\n0'\n"
                  "#7\n1'\n"
                  "#10\n0'\n1(\n"
                  "#11\n0(\n"
                  "#12\nb101 %\nb11111111 &\n1'\n1(\n"
                  "#13\n0(\n"
                  "#14\n");
}

TEST(VcdExport, TimescalesAndRefusals) {
    CSession s;
    s.Load(Lines({"## PINREGACTIONS", "us", "No Repeat", "RB0", "--", "2", "1", "--", "&"}));
    std::string error;
    EXPECT_EQ(s.Export({}, &error), "");
    EXPECT_EQ(error,
              "the Pin / Register Actions times are in us and the device gives no instruction-cycle time to "
              "turn them into cycles");

    // The timescale is the largest that divides the cycle, each cycle that
    // many steps: 2 us are cycle 32 of 62.5 ns, step 20000 of 100 ps.
    struct Case {
        uint64_t cyclePs;
        const char* timescale;
        const char* changes;
        const char* comment;  // the first
    } cases[] = {
        {62'500, "100 ps", "#0\n$dumpvars\nx!\n$end\n#20000\n1!\n#20625\n", "one instruction cycle is 625 time steps"},
        {250'000, "10 ns", "#0\n$dumpvars\nx!\n$end\n#200\n1!\n#225\n", "one instruction cycle is 25 time steps"},
        {125'000, "1 ns", "#0\n$dumpvars\nx!\n$end\n#2000\n1!\n#2125\n", "one instruction cycle is 125 time steps"},
        {200'000, "100 ns", "#0\n$dumpvars\nx!\n$end\n#20\n1!\n#22\n", "one instruction cycle is 2 time steps"},
        {1'000'000, "1 us", "#0\n$dumpvars\nx!\n$end\n#2\n1!\n#3\n", "one time step is one instruction cycle"},
    };
    for (const auto& c : cases) {
        const std::string vcd = s.Export({.cyclePs = c.cyclePs});
        EXPECT_NE(vcd.find("$timescale " + std::string(c.timescale) + " $end"), std::string::npos) << vcd;
        EXPECT_NE(vcd.find(c.changes), std::string::npos) << vcd;
        EXPECT_NE(vcd.find("$comment\n    Pulsebook: " + std::string(c.comment) + "\n$end"), std::string::npos) << vcd;
        EXPECT_EQ(vcd.find("nominal"), std::string::npos) << vcd;
    }

    const std::string tens = s.Export({.cyclePs = 100'000});  // 100 ns a cycle
    EXPECT_NE(tens.find("$timescale 100 ns $end"), std::string::npos);
    EXPECT_NE(tens.find("#20\n1!\n#21\n"), std::string::npos) << tens;

    CSession cycles;
    cycles.Load(Lines({"## PINREGACTIONS", "cyc", "No Repeat", "RB0", "--", "2", "1", "--", "&"}));
    EXPECT_NE(cycles.Export({}).find("The device gives no instruction-cycle time: the timescale is nominal."),
              std::string::npos);
}

TEST(VcdExport, SplitVectorsAreOneWireABit) {
    CSession s;
    s.Load(Lines({"## PINREGACTIONS", "cyc", "No Repeat", "RB0", "ADCON0.CHS", "--", "0", "1", "101", "--", "2", "X",
                  "100", "--", "3", "0", "X", "--", "&"}));
    const std::string vcd = s.Export({.splitVectors = true});
    const std::string body = vcd.substr(vcd.find("$scope"));
    EXPECT_EQ(body,
              "$scope module DEMO8 $end\n"
              "    $var wire 1 ! RB0 $end\n"
              "    $scope module ADCON0 $end\n"
              "        $var wire 1 \" CHS.0 $end\n"
              "        $var wire 1 % CHS.1 $end\n"
              "        $var wire 1 & CHS.2 $end\n"
              "    $upscope $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\n1!\n1\"\n0%\n1&\n$end\n"
              "#2\n0\"\n"  // only the bit that changes
              "#3\n0!\n"
              "#4\n");
}

TEST(VcdRoundTrip, ATimetableWithoutRepeatComesBackAsItWas) {
    CSession from;
    from.Load(Lines({
        "## PINREGACTIONS",
        "cyc",
        "No Repeat",
        "RB0",
        "STATUS.Z",
        "PORTC",
        "TMR1L",
        "ADCON0.CHS",
        "--",
        "0",
        "0",
        "1",
        "X",
        "00",
        "X",
        "--",
        "3",
        "1",
        "X",
        "A5",
        "X",
        "010",
        "--",
        "40",
        "X",
        "0",
        "X",
        "7F",
        "X",
        "--",
        "41",
        "0",
        "X",
        "X",
        "X",
        "111",
        "--",
        "1000",
        "X",
        "X",
        "00",
        "80",
        "X",
        "--",
        "&",
    }));
    const std::string vcd = from.Export({});

    CSession to;
    CVcdImportReport report;
    ASSERT_TRUE(ImportVcd(to.Module(), vcd, {}, report)) << report.error;
    EXPECT_EQ(to.PinRegSection(), from.PinRegSection());
    EXPECT_EQ(report.columns, (std::vector<std::string>{"RB0", "STATUS.Z", "PORTC", "TMR1L", "ADCON0.CHS"}));
    EXPECT_EQ(report.rows, 5u);
    EXPECT_EQ(report.unit, "cyc");
    EXPECT_TRUE(report.skipped.empty());
}

// Without its $comment blocks, as a dump comes back from a tool that drops them.
std::string WithoutComments(std::string vcd) {
    for (size_t at; (at = vcd.find("$comment")) != std::string::npos;) vcd.erase(at, vcd.find("$end", at) + 5 - at);
    return vcd;
}

TEST(VcdRoundTrip, CyclesOfNoWholeUnitComeBackWithOrWithoutTheComments) {
    CSession from;
    from.Load(Lines({"## PINREGACTIONS", "cyc", "No Repeat", "RB0", "PORTC", "--", "0", "0", "00", "--", "3", "1", "A5",
                     "--", "41", "0", "X", "--", "&"}));
    for (uint64_t cyclePs : {62'500u, 250'000u, 1'000'000u}) {
        const std::string vcd = from.Export({.cyclePs = cyclePs});
        struct Way {
            const char* name;
            std::string text;
            std::optional<uint64_t> cyclePs;
        } ways[] = {
            {"as written, the device's cycle time", vcd, cyclePs},
            {"as written, no cycle time", vcd, std::nullopt},
            {"comments dropped, the device's cycle time", WithoutComments(vcd), cyclePs},
        };
        for (const auto& way : ways) {
            CSession to;
            CVcdImportReport report;
            ASSERT_TRUE(ImportVcd(to.Module(), way.text, {.cyclePs = way.cyclePs}, report))
                << report.error << " " << way.name << " " << cyclePs;
            EXPECT_EQ(to.PinRegSection(), from.PinRegSection()) << way.name << " " << cyclePs;
        }
    }
}

// A dump of the timetable and a clock imported into the same workbook: the
// table now drives the clock's pin too, and the check says so (as it does
// for two clocks on one pin); the row of a clock left as it was is found.
TEST(VcdRoundTrip, AClockThatTheImportedTableDrivesTooIsFoundByTheCheck) {
    CSession s;
    s.Load(Lines({"## PINREGACTIONS",
                  "cyc",
                  "No Repeat",
                  "RB0",
                  "--",
                  "0",
                  "1",
                  "--",
                  "4",
                  "0",
                  "--",
                  "&",
                  "## CLOCK",
                  "hb",
                  "RB2",
                  "Always",
                  "Never",
                  "Low",
                  "3",
                  "2",
                  "",
                  "--",
                  "",
                  "RC0",
                  "10 cyc",
                  "20 cyc",
                  "High",
                  "1",
                  "1",
                  "tick",
                  "--",
                  "",
                  "RC0",
                  "0 cyc",
                  "8 cyc",
                  "High",
                  "1",
                  "1",
                  "tock",
                  "--",
                  "&"}));
    EXPECT_EQ(test::Listed(WorkbookFindings(s.Module())),
              (std::vector<std::string>{"CLOCK row 3 two-drivers: RC0 is also driven by CLOCK row 2: two processes "
                                        "drive one signal, and in a cycle where both write it the later write holds"}));
    const std::string vcd = s.Export({.cycles = 30});
    CVcdImportReport report;
    ASSERT_TRUE(ImportVcd(s.Module(), vcd, {.signals = {"RB0", "RB2"}}, report)) << report.error;
    EXPECT_EQ(test::Listed(WorkbookFindings(s.Module())),
              (std::vector<std::string>{"CLOCK row 1 two-drivers: RB2 is also driven by PINREGACTIONS column RB2: two "
                                        "processes drive one signal, and in a cycle where both write it the later "
                                        "write holds",
                                        "CLOCK row 3 two-drivers: RC0 is also driven by CLOCK row 2: two processes "
                                        "drive one signal, and in a cycle where both write it the later write holds"}));
}

TEST(VcdImport, AnImportIsOneStepThatUndoesToTheTableBeforeAndRedoesToTheImportedOne) {
    CSession s;
    s.Load(kTimetableAndClocks);
    s.Dialog().WorkbookReplaced();
    const std::string before = s.PinRegSection();
    const std::string vcd = s.Export({.cycles = 30});
    CVcdImportReport report;
    ASSERT_TRUE(ImportVcd(s.Module(), vcd, {.signals = {"RB0", "RB2"}}, report)) << report.error;
    const std::string imported = s.PinRegSection();
    ASSERT_NE(imported, before);
    EXPECT_TRUE(s.Dialog().IsModified());
    ASSERT_TRUE(s.Dialog().UndoCommand());
    EXPECT_EQ(s.PinRegSection(), before);
    EXPECT_FALSE(s.Dialog().IsModified());  // back at the workbook as read
    ASSERT_TRUE(s.Dialog().RedoCommand());
    EXPECT_EQ(s.PinRegSection(), imported);
    EXPECT_FALSE(s.Dialog().RedoCommand());
}

std::string OtherTool() {
    auto text = ReadWholeFile(std::string(PULSEBOOK_SOURCE_DIR) + "/tests/files/fixtures/other_tool.vcd");
    EXPECT_TRUE(text);
    return text.value_or("");
}

// The table as "unit | names | time values... | ...".
std::string Shown(const CPinRegTable& table) {
    std::string out(table.unit);
    out += " |";
    for (std::string_view n : table.signals) out += " " + std::string(n);
    for (size_t r = 0; r < table.Rows(); ++r) {
        out += " | " + std::string(table.Time(r));
        for (size_t k = 0; k < table.signals.size(); ++k) out += " " + std::string(table.Value(r, k));
    }
    return out;
}

TEST(VcdImport, TheDumpOfAnotherTool) {
    struct Case {
        const char* name;
        std::optional<uint64_t> cyclePs;
        const char* table;
        std::vector<std::string> merged = {};  // the notes of changes within one cycle
    } cases[] = {
        // Steps of 1 ns in the table's ns.
        {"no cycle time", std::nullopt,
         "ns | RB0 PORTC RB1 STATUS.C ADCON0.CHS | 0 X X X 0 000 | 250 1 0A X X X | 750 X X X X 101 "
         "| 1000 0 X X 1 011"},
        {"250 ns", 250'000,
         "cyc | RB0 PORTC RB1 STATUS.C ADCON0.CHS | 0 X X X 0 000 | 1 1 0A X X X | 3 X X X X 101 | 4 0 X X 1 011"},
        // Every change after 0 falls into cycle 1: resampled, the last value of
        // each signal there counts, and the pulses it loses are told.
        {"1 us",
         1'000'000,
         "cyc | RB0 PORTC RB1 STATUS.C ADCON0.CHS | 0 X X X 0 000 | 1 0 0A X 1 011",
         {"RB0: 2 changes fall within single cycles; 1 pulses are shorter than a cycle and are lost",
          "ADCON0.CHS: 2 changes fall within single cycles; 1 pulses are shorter than a cycle and are lost"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSession s;
        CVcdImportReport report;
        ASSERT_TRUE(ImportVcd(s.Module(), OtherTool(), {.cyclePs = c.cyclePs, .resample = true}, report))
            << report.error;
        EXPECT_EQ(Shown(s.PinReg().Table()), c.table);
        std::vector<std::string> merged;
        for (const std::string& note : report.notes)
            if (note.find("within single") != std::string::npos) merged.push_back(note);
        EXPECT_EQ(merged, c.merged);
        EXPECT_EQ(report.lostPulses, c.merged.size());
        EXPECT_EQ(report.skipped,
                  (std::vector<std::string>{"tb.clk (line 11): the device has no such signal",
                                            "tb.dut.vref (line 19): a real variable",
                                            "tb.dut.reset_n (line 21): the device has no such signal"}));
        EXPECT_NE(std::find(report.notes.begin(), report.notes.end(),
                            "5 values with x or z bits change nothing: the signal keeps its value."),
                  report.notes.end());
        // The page shows what it was given, notations and all.
        EXPECT_EQ(s.PinReg().Sheet().Grid().Text(1, 2), "(hex)");
    }
}

std::string Waves(const std::string& name) {
    auto text = ReadWholeFile(std::string(PULSEBOOK_SOURCE_DIR) + "/tests/data/waves/" + name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

std::vector<std::string> NotesWith(const CVcdImportReport& report, const std::string& part) {
    std::vector<std::string> notes;
    for (const std::string& note : report.notes)
        if (note.find(part) != std::string::npos) notes.push_back(note);
    return notes;
}

TEST(VcdImport, ChangesWithinOneCycleOfRealToolsAreCountedAndLostPulsesRefused) {
    struct Case {
        const char* dump;
        std::vector<std::pair<std::string, std::string>> map;
        uint64_t cyclePs;
        std::vector<std::string> merged;  // the notes
        size_t lost;
        size_t rowsResampled;
    } cases[] = {
        // A 1 MHz clock on a 1 us device: two changes in every cycle but the first.
        {"icarus_clock.vcd",
         {{"clk", "RB0"}, {"tb.count", "PORTC"}},
         1'000'000,
         {"RB0: 42 changes fall within single cycles; 21 pulses are shorter than a cycle and are lost"},
         21,
         22},
        // On a 250 ns device each change has a cycle of its own.
        {"icarus_clock.vcd", {{"clk", "RB0"}, {"tb.count", "PORTC"}}, 250'000, {}, 0, 43},
        // Verilator's 2 MHz clock, four changes a cycle, in the scopes TOP.top.
        {"verilator_clock.vcd",
         {{"TOP.top.clk", "RB0"}},
         1'000'000,
         {"RB0: 40 changes fall within single cycles; 20 pulses are shorter than a cycle and are lost"},
         20,
         1},
        // A logic analyser's channel sampled at 1 MHz on a device of 4 us.
        {"sigrok_demo.vcd",
         {{"D0", "RB0"}},
         4'000'000,
         {"RB0: 26 changes fall within single cycles; 13 pulses are shorter than a cycle and are lost"},
         13,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dump) + " " + std::to_string(c.cyclePs));
        CSession s;
        const std::string before = s.PinRegSection();
        CVcdImportReport report;
        const bool refused = !ImportVcd(s.Module(), Waves(c.dump), {.map = c.map, .cyclePs = c.cyclePs}, report);
        EXPECT_EQ(refused, c.lost > 0) << report.error;
        EXPECT_EQ(NotesWith(report, "within single cycles"), c.merged);
        EXPECT_EQ(report.lostPulses, c.lost);
        if (refused) {
            EXPECT_EQ(report.error, std::to_string(c.lost) +
                                        " pulses are shorter than an instruction cycle and would be lost; resampled, "
                                        "each signal keeps its last value in a cycle");
            EXPECT_EQ(s.PinRegSection(), before);
            ASSERT_TRUE(
                ImportVcd(s.Module(), Waves(c.dump), {.map = c.map, .cyclePs = c.cyclePs, .resample = true}, report))
                << report.error;
            EXPECT_EQ(NotesWith(report, "within single cycles"), c.merged);
        }
        if (c.rowsResampled) {
            EXPECT_EQ(report.rows, c.rowsResampled);
        }
    }
}

TEST(VcdImport, AGhdlDumpMatchesInAnyCaseAndTakesItsNineValues) {
    for (const char* name : {"ghdl_logic.vcd", "ghdl_logic_fst.vcd"}) {
        SCOPED_TRACE(name);
        const bool throughFst = std::string(name) != "ghdl_logic.vcd";
        const std::string rb0 = throughFst ? "16" : "15", portc = throughFst ? "17" : "16";
        CSession s;
        CVcdImportReport report;
        ASSERT_TRUE(ImportVcd(s.Module(), Waves(name), {.cyclePs = 1'000'000}, report)) << report.error;
        EXPECT_EQ(report.columns, (std::vector<std::string>{"RB0", "PORTC"}));
        EXPECT_EQ(NotesWith(report, "is taken as"),
                  (std::vector<std::string>{
                      "tb.rb0 (line " + rb0 + ") is taken as RB0: the device has no signal of its exact name",
                      "tb.portc (line " + portc + ") is taken as PORTC: the device has no signal of its exact name"}));
        // L and H are 0 and 1; U, X, Z, W and - change nothing.
        // FST keeps none of the scalar's values but 1, - and 0.
        EXPECT_EQ(Shown(s.PinReg().Table()), throughFst ? "cyc | RB0 PORTC | 2 1 F0 | 4 X A5 | 8 0 X"
                                                        : "cyc | RB0 PORTC | 2 1 F0 | 4 0 A5 | 5 1 X | 8 0 X");
    }
}

TEST(VcdImport, AMapNamesTheSignalsOfALogicAnalysersChannels) {
    CSession s;
    CVcdImportReport report;
    ASSERT_TRUE(ImportVcd(s.Module(), Waves("sigrok_demo.vcd"),
                          {.signals = {"RB1", "RB0"},
                           .map = {{"D0", "RB0"}, {"libsigrok.D1", "RB1"}, {"D9", "RB2"}},
                           .cyclePs = 1'000'000},
                          report))
        << report.error;
    EXPECT_EQ(report.columns, (std::vector<std::string>{"RB1", "RB0"}));
    EXPECT_EQ(report.skipped,
              (std::vector<std::string>{"D9: the map names it and the dump has no variable of that name"}));
    EXPECT_TRUE(NotesWith(report, "within single").empty());
    EXPECT_EQ(report.rows, 85u);  // the times at which D0 or D1 changes

    // A map to no signal of the device is refused, and the page keeps its table.
    const std::string before = s.PinRegSection();
    EXPECT_FALSE(ImportVcd(s.Module(), Waves("sigrok_demo.vcd"), {.map = {{"D0", "NOPE"}}}, report));
    EXPECT_EQ(report.error, "the map gives D0 to NOPE, which is no signal of the device");
    EXPECT_EQ(s.PinRegSection(), before);
}

TEST(VcdImport, TheChoicesOfAMappingDialog) {
    CSession s;
    const auto choices = VcdVariableChoices(s.Module(), Waves("ghdl_logic.vcd"));
    ASSERT_TRUE(choices) << choices.error().message;
    ASSERT_EQ(choices->size(), 2u);
    EXPECT_EQ((*choices)[0].dumpName, "tb.rb0");
    EXPECT_EQ((*choices)[0].signal, "RB0");  // in another case
    EXPECT_EQ((*choices)[1].dumpName, "tb.portc");
    EXPECT_EQ((*choices)[1].width, 8u);
    EXPECT_EQ((*choices)[1].signal, "PORTC");

    const auto other = VcdVariableChoices(s.Module(), OtherTool());
    ASSERT_TRUE(other);
    std::vector<std::string> shown;
    for (const auto& c : *other) shown.push_back(c.dumpName + "=" + c.signal);
    // The real variable is no choice; clk and reset_n have no signal of their name.
    EXPECT_EQ(shown, (std::vector<std::string>{"tb.clk=", "tb.dut.RB0=RB0", "tb.dut.PORTC=PORTC", "tb.dut.RB1=RB1",
                                               "tb.dut.STATUS.C=STATUS.C", "tb.dut.ADCON0.CHS=ADCON0.CHS",
                                               "tb.dut.reset_n="}));
    EXPECT_FALSE(VcdVariableChoices(s.Module(), "$var wire 1 ! a\n"));

    // A choice as a map: the dump's full path to the signal chosen.
    const std::vector<std::string> signals = VcdSignalChoices(s.Module());
    for (const char* name : {"RB0", "RC7", "PORTC", "STATUS.C"})
        EXPECT_NE(std::find(signals.begin(), signals.end(), name), signals.end()) << name;
    CVcdImportReport report;
    ASSERT_TRUE(ImportVcd(s.Module(), OtherTool(),
                          {.signals = {"RB2"}, .map = {{"tb.clk", "RB2"}}, .cyclePs = 250'000, .resample = true},
                          report))
        << report.error;
    EXPECT_EQ(Shown(s.PinReg().Table()), "cyc | RB2 | 1 1 | 2 0 | 3 1 | 4 0");
}

TEST(VcdImport, ChosenSignalsInTheirOrder) {
    CSession s;
    CVcdImportReport report;
    ASSERT_TRUE(
        ImportVcd(s.Module(), OtherTool(), {.signals = {"STATUS.C", "RB0", "NOPE", "clk", "RB2", "RB0"}}, report));
    EXPECT_EQ(Shown(s.PinReg().Table()), "ns | STATUS.C RB0 | 0 0 X | 250 X 1 | 1000 1 0");
    EXPECT_EQ(report.skipped,
              (std::vector<std::string>{"NOPE: the device has no such signal", "clk: the device has no such signal",
                                        "RB2: the dump has no variable for it"}));
}

TEST(VcdImport, RefusalsLeaveThePageAsItWas) {
    const std::string head = "$var wire 1 ! RB0 $end\n$enddefinitions $end\n";
    struct Case {
        std::string text;
        std::optional<uint64_t> cyclePs;
        const char* error;
    } cases[] = {
        {head + "#0\n1!\n#5\n0?\n", std::nullopt, "line 6: unknown identifier code \"?\""},
        {"$var wire 1 ! clk $end\n$enddefinitions $end\n#0\n1!\n", std::nullopt,
         "none of the dump's variables is a signal of the device to import"},
        {head + "#0\nx!\n#5\nz!\n", std::nullopt, "the dump changes none of the chosen signals to a value"},
        {"$timescale 1 ps $end\n" + head + "#1500\n1!\n", std::nullopt,
         "line 5: the change at time 1500 is at no whole number of ns; with the device's instruction-cycle time it "
         "would be counted in cycles"},
        {"$comment Pulsebook: one time step is one instruction cycle $end\n" + head + "#4294967296\n1!\n", std::nullopt,
         "line 5: the change at time 4294967296 comes after the table's last time, 4294967295 cyc"},
        {"$timescale 1 s $end\n" + head + "#4294968\n1!\n", std::nullopt,
         "line 5: the change at time 4294968 comes after the table's last time, 4294967295 ms"},
    };
    for (const auto& c : cases) {
        CSession s;
        s.Load(Lines({"## PINREGACTIONS", "cyc", "No Repeat", "RB1", "--", "7", "1", "--", "&"}));
        const std::string before = s.PinRegSection();
        CVcdImportReport report;
        EXPECT_FALSE(ImportVcd(s.Module(), c.text, {.cyclePs = c.cyclePs}, report)) << c.text;
        EXPECT_EQ(report.error, c.error);
        EXPECT_EQ(s.PinRegSection(), before);
    }
}

TEST(VcdImport, NamesWidthsAndTimescalesOfOtherDumps) {
    const std::string text =
        "$timescale 10 us $end\n"
        "$scope module top $end\n"
        "$var wire 4 a PORTC $end\n"  // narrower than the register
        "$var wire 1 b RB0 $end\n"
        "$scope module inner $end $var wire 1 c RB0 $end $upscope $end\n"  // a second RB0
        "$scope module PORTB $end $var wire 8 d RB $end $upscope $end\n"   // the field PORTB.RB
        "$upscope $end\n"
        "$enddefinitions $end\n"
        "#1 b1001 a 1b 1c b101 d\n"
        "#3 b1 a\n";
    CSession s;
    CVcdImportReport report;
    ASSERT_TRUE(ImportVcd(s.Module(), text, {}, report)) << report.error;
    EXPECT_EQ(Shown(s.PinReg().Table()), "us | PORTC RB0 PORTB.RB | 10 09 1 00000101 | 30 01 X X");
    EXPECT_EQ(report.skipped,
              std::vector<std::string>{"top.inner.RB0 (line 5): RB0 is the variable at line 4 already"});
    EXPECT_NE(std::find(report.notes.begin(), report.notes.end(),
                        "PORTC is 4 bits wide in the dump and 8 on the device: its values keep their lowest bits."),
              report.notes.end());
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(RunWaveforms, RealChangesInFirstChangeOrderTheLastWriteOfACycleWinning) {
    CRunWaveforms run;
    EXPECT_TRUE(run.Empty());
    struct Write {
        uint64_t cycle;
        const char* signal;
        unsigned width;
        const char* bits;
    } writes[] = {
        {0, "RB0", 1, "1"},          {0, "PORTC", 8, "00000000"},  {3, "RB0", 1, "1"},  // no change
        {5, "RB0", 1, "0"},          {5, "RB0", 1, "1"},                                // back within the cycle
        {7, "PORTC", 8, "10100101"}, {7, "PORTC", 8, "11111111"},                       // the last of a cycle
        {9, "RB0", 1, "0"},          {20, "PORTC", 8, "00000000"},
    };
    for (const Write& w : writes) run.Change(w.cycle, w.signal, w.width, w.width > 1, w.bits);
    EXPECT_FALSE(run.Empty());

    const CTimingModel model = run.Model(20);
    EXPECT_EQ(model.cycles, 20u);
    ASSERT_EQ(model.signals.size(), 2u);
    EXPECT_EQ(model.signals[0].name, "RB0");
    EXPECT_FALSE(model.signals[0].vector);
    EXPECT_EQ(model.signals[0].changes, (std::vector<CTimingChange>{{0, "1"}, {9, "0"}}));
    EXPECT_EQ(model.signals[1].name, "PORTC");
    EXPECT_EQ(model.signals[1].width, 8u);
    EXPECT_TRUE(model.signals[1].vector);
    EXPECT_EQ(model.signals[1].changes, (std::vector<CTimingChange>{{0, "00000000"}, {7, "11111111"}}))
        << "a change at the window's end is past it";
    EXPECT_EQ(run.Model(21).signals[1].changes.size(), 3u);
}

}  // namespace
}  // namespace pulsebook
