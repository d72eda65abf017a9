// The commands that tell what a device and a workbook hold, run as a
// process: signals, new and check.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "files/workbook_file.h"
#include "tests/apps/cli_run.h"

namespace pulsebook {
namespace {

using test::RunCli;

const std::string kDemo8 = test::DevicePath("demo8");
const std::string kFixtures = PULSEBOOK_FIXTURES;
const std::string kExamples = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks";

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------- signals

TEST(CliSignals, EveryKindInTheOrderOfTheHostWithItsName) {
    const auto r = RunCli({"signals", "--device", kDemo8});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const CDeviceDescription device = test::DemoDevice("demo8");
    std::map<std::string, std::vector<std::string>> byKind;
    std::vector<std::string> order;
    for (const std::string& line : LinesOf(r.out)) {
        const size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        const std::string kind = line.substr(0, blank);
        if (order.empty() || order.back() != kind) order.push_back(kind);
        byKind[kind].push_back(line.substr(blank + 1));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"on-demand", "on-demand-trace", "pc-trigger", "pc-trigger-trace",
                                               "message", "injection", "trace", "pin", "asynch-pin", "picker-bit-field",
                                               "bit-field", "picker-register", "sfr", "code-symbol", "data-symbol"}));
    const std::pair<const char*, unsigned> codes[] = {{"on-demand", 0},  {"message", 4},    {"pin", 7},
                                                      {"asynch-pin", 8}, {"bit-field", 13}, {"sfr", 17}};
    for (const auto& [kind, code] : codes) EXPECT_EQ(byKind[kind], device.stimNames.at(code)) << kind;
    // The program's symbols as the component sorts them: labels and variables.
    EXPECT_EQ(byKind["code-symbol"], (std::vector<std::string>{"main", "isr", "read_adc", "uart_rx"}));
    EXPECT_EQ(byKind["data-symbol"], (std::vector<std::string>{"count", "rx_buffer", "adc_value", "tick_flag"}));
}

TEST(CliSignals, OneKindByCodeOrNameIsItsNamesAlone) {
    const auto byName = RunCli({"signals", "--device", kDemo8, "--kind", "message"});
    const auto byCode = RunCli({"signals", "--device", kDemo8, "--kind", "4"});
    EXPECT_EQ(byName.status, 0);
    EXPECT_EQ(byName.out, "RCREG\nSSPBUF\n");
    EXPECT_EQ(byCode.out, byName.out);
    EXPECT_EQ(RunCli({"signals", "--device", kDemo8, "--kind", "code-symbol"}).out, "main\nisr\nread_adc\nuart_rx\n");

    for (const char* bad : {"pins", "9", "-1", ""}) {
        const auto r = RunCli({"signals", "--device", kDemo8, "--kind", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, std::string("pulsebook signals: --kind must be a signal-kind code or name, not \"") + bad +
                             "\"; see pulsebook signals --help\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliSignals, JsonHasTheCodesAndWidths) {
    const auto r = RunCli({"signals", "--device", test::DevicePath("demo16"), "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["device"], "DEMO16");
    const CDeviceDescription device = test::DemoDevice("demo16");
    ASSERT_EQ(doc["kinds"].size(), 15u);
    for (const auto& kind : doc["kinds"]) {
        if (!kind.contains("code")) {
            for (const auto& n : kind["names"]) EXPECT_FALSE(n.contains("bits")) << "a symbol has no width";
            continue;
        }
        const unsigned code = kind["code"];
        std::vector<std::string> names;
        for (const auto& n : kind["names"]) {
            names.push_back(n["name"]);
            // Pins are one bit; registers as wide as the device file says.
            for (const CSfrEntry& sfr : device.sfrs) {
                if (sfr.name == names.back() && code == 17) {
                    EXPECT_EQ(n["bits"], sfr.width) << sfr.name;
                }
            }
            if (code == 7) {
                EXPECT_EQ(n["bits"], 1u);
            }
        }
        EXPECT_EQ(names, device.stimNames.at(code)) << code;
    }
    const auto one =
        nlohmann::json::parse(RunCli({"signals", "--device", kDemo8, "--kind", "sfr", "--format", "json"}).out);
    ASSERT_EQ(one["kinds"].size(), 1u);
    EXPECT_EQ(one["kinds"][0]["kind"], "sfr");
    EXPECT_EQ(one["kinds"][0]["code"], 17);
}

// ---------------------------------------------------------------- new

TEST(CliNew, AnEmptyWorkbookOfTheCurrentFormatThatLoadsClean) {
    test::CScratchDir dir;
    const auto r = RunCli({"new", "fresh.sbs", "--device", test::DevicePath("demo16")}, dir.Path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string text = dir.Read("fresh.sbs");
    EXPECT_EQ(text.rfind("## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n## FORMAT:  v2.00.01\r\n## DEVICE:  DEMO16\r\n\r\n## PINREGACTIONS\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n## ASYNCH\r\n&\r\n## ADVANCEDKDX\r\n\r\n0\r\n&\r\n"), std::string::npos);
    // Nothing in it to find, nothing to generate, and saved again it stays as it is.
    const auto check = RunCli({"check", dir.File("fresh.sbs"), "--device", test::DevicePath("demo16"), "-q"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(RunCli({"generate", dir.File("fresh.sbs"), "--device", test::DevicePath("demo16")}).status, 1);
    ASSERT_EQ(
        RunCli({"resave", dir.File("fresh.sbs"), dir.File("again.sbs"), "--device", test::DevicePath("demo16")}).status,
        0);
    EXPECT_EQ(dir.Read("again.sbs"), text);
}

TEST(CliNew, AFileThatIsThereIsKeptUnlessForced) {
    test::CScratchDir dir;
    dir.Write("mine.sbs", "precious");
    const auto kept = RunCli({"new", dir.File("mine.sbs"), "--device", kDemo8});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "pulsebook new: " + dir.File("mine.sbs") + " is there already; --force replaces it\n");
    EXPECT_EQ(dir.Read("mine.sbs"), "precious");

    const auto forced = RunCli({"new", dir.File("mine.sbs"), "--force", "--device", kDemo8});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(dir.Read("mine.sbs").find("## DEVICE:  DEMO8\r\n"), std::string::npos);

    const auto nowhere = RunCli({"new", dir.File("no/such/folder/w.sbs"), "--device", kDemo8});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "message: Stimulus: error: Error saving Stimulus Workbook.\npulsebook: " +
                               dir.File("no/such/folder/w.sbs") + ": No such file or directory\n");
    EXPECT_EQ(RunCli({"new", "--device", kDemo8}).status, 2);
}

// ---------------------------------------------------------------- check

TEST(CliCheck, TheDemoWorkbookIsCleanInItsProject) {
    const auto r = RunCli({"check", kExamples + "/demo.sbs", "--device", kDemo8, "--project", kExamples});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "output: Workbook \"" + kExamples + "/demo.sbs\" loaded successfully.\n");
    const auto json = RunCli(
        {"check", kExamples + "/demo.sbs", "--device", kDemo8, "--project", kExamples, "--format", "json", "-q"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out)["findings"], nlohmann::json::array());
}

TEST(CliCheck, InAProjectWithoutThemItsDataAndPacketFilesAreNotFound) {
    // Without --project the files beside the workbook are found, from any folder.
    const auto beside = RunCli({"check", kExamples + "/demo.sbs", "--device", kDemo8, "-q"}, PULSEBOOK_SOURCE_DIR);
    EXPECT_EQ(beside.status, 0) << beside.out << beside.err;
    EXPECT_EQ(beside.err, "");
    // A project folder where none of the relative names resolve.
    const auto r =
        RunCli({"check", kExamples + "/demo.sbs", "--device", kDemo8, "-q", "--project", "."}, PULSEBOOK_SOURCE_DIR);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LinesOf(r.out),
              (std::vector<std::string>{
                  "STIMULUSFILE row 1: the data file \"adc_samples.txt\" cannot be opened",
                  "STIMULUSFILE row 2: the data file \"counts.txt\" cannot be opened",
                  "STIMULUSFILE row 3: the packet file \"uart_frames.txt\" cannot be opened",
                  "ASYNCH row 4: the packet file \"uart_frames.txt\" cannot be opened: the row cannot be fired",
              }));
    // The page said so itself while loading: an error stays with --quiet.
    EXPECT_EQ(r.err,
              "message: Stimulus: error: Failed to open file ./uart_frames.txt\n"
              "pulsebook: ./uart_frames.txt: No such file or directory\n"
              "pulsebook check: 4 findings\n");
}

const std::vector<std::string> kFindings = {
    "PINREGACTIONS: the repeat delay is 0 and no row after the restart time is later: the loop runs for ever at one "
    "moment of simulated time",
    "PINREGACTIONS column NOSUCH: the device has no signal NOSUCH: the testbench gets none of its values",
    "PINREGACTIONS row 2: not ready: no time; the testbench leaves the row out",
    "ADVPINREGACTIONS column GHOST: the device has no signal GHOST: its values are written into the testbench as "
    "they stand",
    "ADVPINREGACTIONS trigger 1: a Cont trigger that waits for nothing (no test, no wait, a re-arm delay of 0): it "
    "runs for ever at one moment of simulated time",
    "ADVPINREGACTIONS trigger 2: no condition row is named COND9: the process acts at once, waiting for nothing",
    "ADVPINREGACTIONS condition 2: the device has no signal NOPE to test",
    "ADVPINREGACTIONS condition 3: the condition name COND1 is also the name of condition 1, which triggers wait "
    "for: this row is never used",
    "CLOCK row 1: Low Cycles and High Cycles are both 0: the clock toggles for ever at one moment of simulated "
    "time",
    "CLOCK row 2: not ready: no Low Cycles; the testbench leaves the clock out",
    "STIMULUSFILE row 1: the data file \"missing.txt\" cannot be opened",
    "STIMULUSFILE row 1: the label tick is also the label of CLOCK row 1: two processes of one name",
    "STIMULUSFILE row 2: not ready: no file is chosen; the testbench leaves the row out",
    "STIMULUSFILE row 3: the data file \".\" cannot be opened",
    "RESPONSEFILE row 1: the label clk_1 is also the name the testbench gives the unnamed clock of CLOCK row 3: two "
    "processes of one name",
    "ASYNCH row 1: not ready: Width cannot be 0. The row cannot be fired.",
    "ASYNCH row 2: the packet file \"gone.txt\" cannot be opened: the row cannot be fired",
};

TEST(CliCheck, OneLineForEachThingThatWouldPassSilently) {
    const auto r = RunCli({"check", kFixtures + "/findings.sbs", "--device", kDemo8, "--project", kFixtures});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LinesOf(r.out), kFindings);
    EXPECT_EQ(r.err, "message: Stimulus: error: Failed to open file " + kFixtures + "/gone.txt\npulsebook: " +
                         kFixtures + "/gone.txt: No such file or directory\noutput: Workbook \"" + kFixtures +
                         "/findings.sbs\" loaded successfully.\npulsebook check: " + std::to_string(kFindings.size()) +
                         " findings\n");
}

TEST(CliCheck, JsonHoldsTheSameFindingsWithTheirPlaceAndKind) {
    const auto r = RunCli(
        {"check", kFixtures + "/findings.sbs", "--device", kDemo8, "--project", kFixtures, "--format", "json", "-q"});
    EXPECT_EQ(r.status, 1);
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["workbook"], kFixtures + "/findings.sbs");
    ASSERT_EQ(doc["findings"].size(), kFindings.size());
    std::map<std::string, int> kinds;
    for (size_t i = 0; i < kFindings.size(); ++i) {
        const auto& f = doc["findings"][i];
        std::string line = f["section"];
        for (const char* place : {"row", "trigger", "condition"})
            if (f.contains(place)) line += std::string(" ") + place + " " + std::to_string(f[place].get<int>());
        if (f.contains("column")) line += " column " + f["column"].get<std::string>();
        EXPECT_EQ(line + ": " + f["message"].get<std::string>(), kFindings[i]);
        ++kinds[f["kind"]];
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"file-not-found", 3},
                                                 {"label-collision", 3},
                                                 {"loop-without-time", 3},
                                                 {"not-ready", 4},
                                                 {"unknown-condition", 1},
                                                 {"unknown-signal", 3}}));
}

TEST(CliCheck, SectionsThisBuildDoesNotReadByFormat) {
    test::CScratchDir dir;
    auto workbook = [](const std::string& version) {
        return "## KDX Builder Setup File: Do not edit!!\n\n## VERSION: 1\n## FORMAT:  " + version +
               "\n## DEVICE:  DEMO8\n\n## CONFIG\nx\n&\n## PINREGACTIONS\ncyc\n&\n## CLOCK\n&\n## ASYNCH\n&\n";
    };
    struct Case {
        const char* version;
        std::vector<std::string> lines;
    } cases[] = {
        {"v2.00.01", {"CONFIG line 7: not read: workbooks of format v2.00.01 do not have this section"}},
        {"v1.40.00",
         {"CONFIG line 7: not read: workbooks of format v1.40.00 do not have this section",
          "ASYNCH line 15: not read: workbooks of format v1.40.00 do not have this section"}},
        {"v1.10.00",
         {"CONFIG line 7: the configuration section of an older workbook, read past: nothing of it is used",
          "PINREGACTIONS line 10: not read: workbooks of format v1.10.00 do not have this section",
          "ASYNCH line 15: not read: workbooks of format v1.10.00 do not have this section"}},
        {"v3.00.00",
         {"CONFIG line 7: not read: the workbook's format v3.00.00 is newer than this build's v2.00.01",
          "PINREGACTIONS line 10: not read: the workbook's format v3.00.00 is newer than this build's v2.00.01",
          "CLOCK line 13: not read: the workbook's format v3.00.00 is newer than this build's v2.00.01",
          "ASYNCH line 15: not read: the workbook's format v3.00.00 is newer than this build's v2.00.01"}},
    };
    for (const auto& c : cases) {
        dir.Write("w.sbs", workbook(c.version));
        const auto r = RunCli({"check", dir.File("w.sbs"), "--device", kDemo8, "-q"});
        EXPECT_EQ(r.status, 1) << c.version;
        EXPECT_EQ(LinesOf(r.out), c.lines) << c.version;
    }
}

// Each page looks for its section after the one the page before it read: a
// section written by hand before an earlier page's is never read, and the
// check names it with the section it stands before.
TEST(CliCheck, SectionsOutOfTheOrderALoadReadsThem) {
    test::CScratchDir dir;
    const std::string head =
        "## KDX Builder Setup File: Do not edit!!\n\n## VERSION: 1\n## FORMAT:  v2.00.01\n"
        "## DEVICE:  DEMO8\n\n";                                                            // lines 1-6
    const std::string clock = "## CLOCK\nblink\nRB2\nAlways\nNever\nLow\n5\n5\n\n--\n&\n";  // 11 lines
    const std::string pinreg = "## PINREGACTIONS\nus\nNo Repeat\nRB0\n--\n0\n1\n--\n&\n";   // 9 lines
    const std::string asynch = "## ASYNCH\nPin\nRA0\nToggle\n\n\n-1\n--\n&\n";              // 9 lines
    struct Case {
        std::string body;
        std::vector<std::string> lines;
    } cases[] = {
        {pinreg + clock + asynch, {}},
        {pinreg + clock + clock + asynch, {"CLOCK line 27: not read: the page reads its section at line 16 alone"}},
        {clock + pinreg + asynch,
         {"CLOCK line 7: not read: it stands before PINREGACTIONS (line 18), and a load looks for it only after "
          "that section"}},
        {asynch + clock + pinreg,
         {"ASYNCH line 7: not read: it stands before PINREGACTIONS (line 27), and a load looks for it only after "
          "that section",
          "CLOCK line 16: not read: it stands before PINREGACTIONS (line 27), and a load looks for it only after "
          "that section"}},
    };
    for (const auto& c : cases) {
        dir.Write("w.sbs", head + c.body);
        const auto r = RunCli({"check", dir.File("w.sbs"), "--device", kDemo8, "-q"});
        EXPECT_EQ(r.status, c.lines.empty() ? 0 : 1) << c.body;
        EXPECT_EQ(LinesOf(r.out), c.lines) << c.body;
    }
}

// A port register column is written through the port's field: on a device
// whose field is narrower than the register the values lose their upper
// bits, which the device file's reader warns of and check reports where a
// column writes such a register.
TEST(CliCheck, APortColumnWhoseFieldIsNarrowerThanItsRegister) {
    test::CScratchDir dir;
    nlohmann::json device = nlohmann::json::parse(test::Slurp(test::DevicePath("demo16")));
    size_t index = 0;
    for (auto& field : device["fields"]) {
        if (field["name"] == "PORTC.RC") {
            field["width"] = 8;
            break;
        }
        ++index;
    }
    ASSERT_LT(index, device["fields"].size());
    dir.Write("narrow.json", device.dump(2));
    dir.Write("w.sbs",
              "## KDX Builder Setup File: Do not edit!!\n\n## VERSION: 1\n## FORMAT:  v2.00.01\n"
              "## DEVICE:  DEMO16\n\n"
              "## PINREGACTIONS\ncyc\nNo Repeat\nRB0\nPORTC\nLATB\n--\n0\n1\nBEEF\n1234\n--\n&\n"
              "## ADVPINREGACTIONS\nPORTC\nTMR1L\n--\n1\nCOND1\n1x\n0\ncyc\nBEEF\n1\n--\n&\n--\n"
              "COND1\nAny\n\n\n\n\n\n\n--\n&\n");
    const auto r = RunCli({"check", dir.File("w.sbs"), "--device", dir.File("narrow.json"), "-q"});
    EXPECT_EQ(r.status, 1);
    const std::string finding =
        "column PORTC: the testbench writes the values of PORTC (16 bits) into its field "
        "PORTC.RC, which has 8: they lose their upper 8 bits";
    EXPECT_EQ(LinesOf(r.out), (std::vector<std::string>{"PINREGACTIONS " + finding, "ADVPINREGACTIONS " + finding}));
    EXPECT_EQ(r.err, "warning: " + dir.File("narrow.json") + ": key \"fields[" + std::to_string(index) +
                         "].width\": the field PORTC.RC has 8 bits, fewer than the 16 of its register PORTC: the "
                         "register's values lose their upper bits\npulsebook check: 2 findings\n");
    const auto json =
        RunCli({"check", dir.File("w.sbs"), "--device", dir.File("narrow.json"), "--format", "json", "-q"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["findings"][0]["kind"], "narrow-port-field");

    // The example device's ports are as wide as their fields.
    const auto wide = RunCli({"check", dir.File("w.sbs"), "--device", test::DevicePath("demo16"), "-q"});
    EXPECT_EQ(wide.status, 0) << wide.out;
    EXPECT_EQ(wide.err, "");
}

// As grep does: 0 clean, 1 findings, 2 what could not be read (its finding printed all the same).
TEST(CliCheck, AWorkbookThatDoesNotLoadIsAFindingAndUsageErrorsAreStatusTwo) {
    test::CScratchDir dir;
    dir.Write("other.sbs",
              "## KDX Builder Setup File: Do not edit!!\n\n## VERSION: 1\n## FORMAT:  v2.00.01\n"
              "## DEVICE:  DEMO16\n");
    const auto r = RunCli({"check", dir.File("other.sbs"), "--device", kDemo8});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, std::string("workbook: cannot be loaded: ") + workbook_messages::kErrDevice + "\n");
    EXPECT_EQ(r.err, std::string("message: Stimulus: error: ") + workbook_messages::kErrDevice +
                         "\npulsebook: " + dir.File("other.sbs") +
                         ": line 5: the workbook is for the device \"DEMO16\"; the device loaded is \"DEMO8\"\n");
    const auto json = RunCli({"check", dir.File("none.sbs"), "--device", kDemo8, "--format", "json", "-q"});
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(nlohmann::json::parse(json.out)["findings"][0]["kind"], "not-loaded");

    const auto xml = RunCli({"check", dir.File("other.sbs"), "--device", kDemo8, "--format", "xml"});
    EXPECT_EQ(xml.status, 2);
    EXPECT_EQ(xml.err, "pulsebook check: --format must be text or json, not \"xml\"; see pulsebook check --help\n");
    EXPECT_EQ(RunCli({"check", "--device", kDemo8}).status, 2);
}

// A clock label is what the testbench names the clock's process, whatever it
// reads; only a clock without one is numbered. The demo workbook with its
// first clock labelled as the register pages' placeholder reads.
TEST(CliCheck, ClockNamesAreTheOnesTheTestbenchGives) {
    test::CScratchDir dir;
    const std::string demo = test::Slurp(kExamples + "/demo.sbs");
    auto variant = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
        std::string text = demo;
        for (const auto& [from, to] : edits) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        dir.Write(name, text);
        return dir.File(name);
    };
    const std::string firstClock = "## CLOCK\r\nheartbeat\r\n", optionalClock = "## CLOCK\r\n(optional)\r\n";
    // The Label cell would have refused the placeholder as a label, which the testbench writes as it stands.
    const std::string noLabel =
        "\"(optional)\" is not a label: a label must start with an alphabetic character; the testbench writes it as "
        "it stands";
    struct {
        std::string workbook;
        std::vector<std::string> findings;
        std::string twice;  // the name of two processes in the testbench
    } cases[] = {
        {variant("both.sbs", {{firstClock, optionalClock}, {"--\r\n\r\nRC3\r\n", "--\r\n(optional)\r\nRC3\r\n"}}),
         {"CLOCK row 1 column Label: " + noLabel, "CLOCK row 2 column Label: " + noLabel,
          "CLOCK row 2: the label (optional) is also the label of CLOCK row 1: two processes of one name"},
         "(optional)"},
        {variant("numbered.sbs",
                 {{firstClock, optionalClock}, {"## STIMULUSFILE\r\nadc_feed\r\n", "## STIMULUSFILE\r\nclk_1\r\n"}}),
         {"CLOCK row 1 column Label: " + noLabel,
          "STIMULUSFILE row 1: the label clk_1 is also the name the testbench gives the unnamed clock of CLOCK row 2: "
          "two processes of one name"},
         "clk_1"},
    };
    for (const auto& c : cases) {
        const auto check = RunCli({"check", c.workbook, "--device", kDemo8, "--project", kExamples, "-q"});
        EXPECT_EQ(check.status, 1) << c.workbook;
        EXPECT_EQ(LinesOf(check.out), c.findings) << c.workbook;
        const auto generated = RunCli({"generate", c.workbook, "--device", kDemo8, "--project", kExamples, "-q"});
        const std::string process = "    " + c.twice + ": process is\n";
        const size_t first = generated.out.find(process);
        ASSERT_NE(first, std::string::npos) << generated.out;
        EXPECT_NE(generated.out.find(process, first + 1), std::string::npos) << generated.out;
    }
}

}  // namespace
}  // namespace pulsebook
