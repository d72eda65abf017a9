// Where the command line reads and writes: every name a user gives means the
// folder the command started in, whatever the workbook attaches on the way,
// and the names a workbook gives are found beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/apps/cli_run.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

namespace fs = std::filesystem;
using test::CRun;
using test::RunCli;
using test::Slurp;

const std::string kDemo8 = fs::absolute(test::DevicePath("demo8")).string();
// Absolute: the commands run in other folders.
const std::string kSource = fs::absolute(PULSEBOOK_SOURCE_DIR).lexically_normal().string();
const std::string kExamples = kSource + "/examples";
const std::string kKdx =
    "configuration for \"demo8\" is\nend configuration;\n\ntestbench for \"demo8\" is\nbegin\nend testbench;\n";

// The demo workbook (CRLF lines), its attachment replaced by `kdx`.
std::string DemoAttaching(const std::string& kdx) {
    std::string text = Slurp(kExamples + "/workbooks/demo.sbs");
    const std::string section = "## ADVANCEDKDX\r\n\r\n";
    const size_t at = text.find(section);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the demo workbook has no empty KDX file section";
        return text;
    }
    return text.replace(at, section.size(), "## ADVANCEDKDX\r\n" + kdx + "\r\n");
}

// Each command is started in start/ with a workbook, scenario or older file
// whose KDX file is in lib/: attaching it moves nothing, so each relative
// output is written in start/ and lib/ keeps only what was put there.
TEST(CliPaths, RelativeOutputsLandWhereTheCommandStartedWhateverIsAttached) {
    test::CScratchDir dir;
    fs::create_directories(dir.Path() / "start");
    fs::create_directories(dir.Path() / "lib");
    const std::string start = dir.File("start");
    dir.Write("lib/t.kdx", kKdx);
    dir.Write("lib/regs.ssti", Slurp(kExamples + "/legacy/regs.ssti"));
    dir.Write("start/w.sbs", DemoAttaching("../lib/t.kdx"));
    dir.Write("start/uart_frames.txt", Slurp(kExamples + "/workbooks/uart_frames.txt"));
    // The KDX entry names the file from the root: it is only read.
    dir.Write("start/s.stc", "## Stimulus Control File: Do not edit!!\n\n\n## DEVICE:  DEMO8\n## KDXFILE\n" +
                                 dir.File("lib/t.kdx") + "\n");
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"resave", "w.sbs", "out.sbs"}, "out.sbs"},
        {{"resave", "s.stc", "scenario.sbs"}, "scenario.sbs"},
        {{"generate", "w.sbs", "-o", "out.kdx"}, "out.kdx"},
        {{"vcd", "w.sbs", "--cycles", "100", "-o", "out.vcd"}, "out.vcd"},
        {{"import", "../lib/regs.ssti", "--save", "imported.sbs"}, "imported.sbs"},
        {{"run", "w.sbs", "--cycles", "100", "--vcd", "run.vcd"}, "run.vcd"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--device", kDemo8});
        const CRun r = RunCli(args, start);
        SCOPED_TRACE(c.args[0] + " " + c.output);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir.Path() / "start" / c.output)) << r.err;
        EXPECT_FALSE(fs::exists(dir.Path() / "lib" / c.output));
    }
    // The import converted its file beside itself, as it always does, and nothing else came to lib/.
    std::vector<std::string> lib;
    for (const auto& entry : fs::directory_iterator(dir.Path() / "lib")) lib.push_back(entry.path().filename());
    std::sort(lib.begin(), lib.end());
    EXPECT_EQ(lib, (std::vector<std::string>{"regs.kdx", "regs.ssti", "t.kdx"}));
    EXPECT_EQ(Slurp(dir.File("lib/t.kdx")), kKdx);
    // What was attached is named in the saved workbooks as it was found.
    EXPECT_NE(Slurp(dir.File("start/scenario.sbs")).find("## ADVANCEDKDX\r\n" + dir.File("lib/t.kdx") + "\r\n"),
              std::string::npos);
}

// Without --project the workbook's folder is the project folder, so the data
// and packet files it names are found wherever the command is started; a
// --project given still decides.
TEST(CliPaths, FilesTheWorkbookNamesAreFoundBesideItWithoutAProject) {
    test::CScratchDir dir;
    const std::string demo = kExamples + "/workbooks/demo.sbs";
    const std::vector<std::string> vcd = {"vcd", demo, "--device", kDemo8, "--cycles", "100", "-o", dir.File("d.vcd")};
    for (const std::string& cwd : {kSource, dir.Path().string()}) {
        for (const auto& args : {vcd, std::vector<std::string>{"generate", demo, "--device", kDemo8}}) {
            const CRun r = RunCli(args, cwd);
            SCOPED_TRACE(args[0] + " from " + cwd);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err.find("Failed to open file"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
        }
    }
    auto elsewhere = vcd;
    elsewhere.insert(elsewhere.end(), {"--project", dir.Path().string()});
    const CRun r = RunCli(elsewhere);
    EXPECT_NE(r.err.find("Failed to open file " + dir.File("uart_frames.txt")), std::string::npos) << r.err;
}

TEST(CliPaths, TheHelpSaysWhereTheProjectFolderDefaultsTo) {
    const CRun r = RunCli({"generate", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("default: the workbook's folder"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace pulsebook
