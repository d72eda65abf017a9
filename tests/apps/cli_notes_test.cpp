// What passes no longer silently on the command line: check reports the
// cells of a hand-edited workbook that no page would have taken as typed,
// and the commands that generate or fire name each row they leave out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/apps/cli_run.h"

namespace pulsebook {
namespace {

using test::RunCli;

const std::string kDemo8 = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json";
const std::string kFixtures = PULSEBOOK_FIXTURES;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Lines that start with `prefix`.
std::vector<std::string> Starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : LinesOf(text))
        if (line.starts_with(prefix)) lines.push_back(line);
    return lines;
}

std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A unit, a time, a pin value and a clock's Begin as a hand edit leaves them:
// each was generated as if it were right, and check said nothing.
TEST(CliNotes, CheckReportsTheHandEditedCellsNoPageWouldHaveTaken) {
    test::CScratchDir dir;
    dir.Write("edited.sbs", Crlf({"## KDX Builder Setup File: Do not edit!!",
                                  "",
                                  "## VERSION: 1.0.0.1",
                                  "## FORMAT:  v2.00.01",
                                  "## DEVICE:  DEMO8",
                                  "",
                                  "## PINREGACTIONS",
                                  "fortnights",
                                  "No Repeat",
                                  "RB0",
                                  "--",
                                  "ten",
                                  "7",
                                  "--",
                                  "&",
                                  "## CLOCK",
                                  "",
                                  "RB2",
                                  "Sometimes",
                                  "Never",
                                  "Low",
                                  "5",
                                  "5",
                                  "",
                                  "--",
                                  "&"}));
    const auto check = RunCli({"check", dir.File("edited.sbs"), "--device", kDemo8});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(LinesOf(check.out),
              (std::vector<std::string>{
                  "PINREGACTIONS column Time Units: \"fortnights\" is not a time unit; the testbench writes it as it "
                  "stands",
                  "PINREGACTIONS row 1 column Time: \"ten\" is not a time in fortnights; the testbench reads it as 0",
                  "PINREGACTIONS row 1 column RB0: \"7\" is not a binary value; the testbench writes '1'",
                  "CLOCK row 1 column Begin: \"Sometimes\" is not a Begin condition; the testbench starts the clock "
                  "at the beginning",
              }));
    // In JSON a cell's finding names its row and its column.
    const auto json = RunCli({"check", dir.File("edited.sbs"), "--device", kDemo8, "--format", "json"});
    const auto value = nlohmann::json::parse(json.out)["findings"][2];
    EXPECT_EQ(value["row"], 1);
    EXPECT_EQ(value["column"], "RB0");
    EXPECT_EQ(value["kind"], "cell-rule");
    // Loading reads the file as written: the testbench is what each finding says.
    const auto generated = RunCli({"generate", dir.File("edited.sbs"), "--device", kDemo8, "-q"});
    EXPECT_EQ(generated.status, 0);
    EXPECT_NE(generated.out.find("wait for 0 fortnights;"), std::string::npos) << generated.out;
    EXPECT_NE(generated.out.find("RB0 <= '1';"), std::string::npos) << generated.out;
}

TEST(CliNotes, EachRowACommandLeavesOutIsANoteUnlessQuiet) {
    const std::string workbook = kFixtures + "/findings.sbs";
    const std::vector<std::string> generatedRows = {
        "note: PINREGACTIONS row 2: not ready: no time; the testbench leaves the row out",
        "note: CLOCK row 2: not ready: no Low Cycles; the testbench leaves the clock out",
        "note: STIMULUSFILE row 2: not ready: no file is chosen; the testbench leaves the row out"};
    const std::vector<std::string> asynchRow = {
        "note: ASYNCH row 1: not ready: Width cannot be 0. The row cannot be fired."};
    std::vector<std::string> both = generatedRows;
    both.insert(both.end(), asynchRow.begin(), asynchRow.end());
    test::CScratchDir dir;
    struct {
        std::vector<std::string> args;
        std::vector<std::string> notes;
    } cases[] = {
        {{"generate", workbook}, generatedRows},
        {{"generate", workbook, "-o", dir.File("out.kdx")}, generatedRows},
        {{"vcd", workbook, "-o", dir.File("out.vcd")}, generatedRows},
        {{"fire", workbook, "--row", "2"}, asynchRow},
        {{"run", workbook, "--cycles", "10"}, generatedRows},
        {{"run", workbook, "--cycles", "10", "--fire", "2@1"}, both},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--device", kDemo8, "--project", kFixtures});
        const std::string what = c.args[0] + " " + std::to_string(c.args.size());
        EXPECT_EQ(Starting(RunCli(args).err, "note: "), c.notes) << what;
        args.push_back("-q");
        EXPECT_EQ(Starting(RunCli(args).err, "note: "), std::vector<std::string>{}) << what;
    }
}

}  // namespace
}  // namespace pulsebook
