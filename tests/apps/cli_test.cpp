// The pulsebook command line as scripts see it: exit status, standard output
// and standard error of real runs of the binary, and the files they write.
// Where a run's outputs are the same on every machine (times and seeds pinned
// by SOURCE_DATE_EPOCH), they are compared whole with the test's file in
// tests/apps/expected/ (golden.h). After a change meant to change them, the
// expected files are written anew from the binary by running the tests with
//   PULSEBOOK_UPDATE_EXPECTED=1 ctest --test-dir build -R apps_cli_test
// and the difference is read in git before it is committed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "files/workbook_file.h"
#include "tests/apps/cli_run.h"
#include "tests/apps/golden.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

using test::CGolden;
using test::CliCommand;
using test::CRun;
using test::Quote;
using test::RunCli;
using test::RunShell;
using test::Slurp;

const std::string kDemo8 = test::DevicePath("demo8");

std::string Header(const std::string& device = "DEMO8") {
    return "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n## DEVICE:  " +
           device + "\r\n\r\n";
}

TEST(Cli, VersionAndHelp) {
    // The version names the compiler and libraries of the build: only its start is the same everywhere.
    auto v = RunCli({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("pulsebook ", 0), 0u);
    CGolden golden;
    for (const char* cmd : {"generate", "fire", "resave", "import"}) {
        auto h = golden.Run({cmd, "--help"});
        EXPECT_NE(h.out.find("--device"), std::string::npos) << cmd;
    }
}

TEST(Cli, BadUsageAndDeviceFilesGiveStatusTwo) {
    test::CScratchDir dir;
    CGolden golden;
    golden.Scratch(dir);
    dir.Write("bad.json", "{\"name\": \"D\", \"speed\": 3}");
    struct Case {
        std::vector<std::string> args;
        const char* errPart;
    } cases[] = {
        {{}, ""},
        {{"explode"}, ""},
        {{"generate", "w.sbs"}, "--device"},
        {{"generate", "w.sbs", "--device", dir.File("none.json")}, "none.json"},
        {{"generate", "w.sbs", "--device", dir.File("bad.json")}, "key \"speed\": unknown key"},
        {{"fire", "w.sbs", "--device", kDemo8}, "--row"},
        {{"generate", "w.sbs", "--device", kDemo8, "--answer", "maybe"}, "--answer"},
    };
    for (const auto& c : cases) {
        auto r = golden.Run(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty() || r.out.find("Usage") != std::string::npos ||
                    r.out.find("--help") != std::string::npos)
            << r.out;
    }
}

// The line of standard error that shows an error box of the component.
std::string ErrorLine(const std::string& text) { return "message: Stimulus: error: " + text + "\n"; }

// A refused header: the component's box, then where and why, the
// wrong-device line naming both devices.
TEST(Cli, WorkbookErrorsAreTheComponentsMessagesWithStatusOne) {
    test::CScratchDir dir;
    dir.Write("junk.sbs", "\nhello\n");
    dir.Write("empty.sbs", "");
    dir.Write("other.sbs", Header("DEMO16"));
    std::string old = Header();
    old.replace(old.find("v2.00.01"), 8, "v0.90.00");
    dir.Write("old.sbs", old);
    std::string nodevice = Header();
    nodevice.replace(nodevice.find("## DEVICE:  DEMO8"), 17, "## PINREGACTIONS");
    dir.Write("nodevice.sbs", nodevice);
    struct Case {
        std::string file;
        std::string line;
    } cases[] = {
        {dir.File("missing.sbs"), ErrorLine(workbook_messages::kErrLoading) + "pulsebook: " + dir.File("missing.sbs") +
                                      ": No such file or directory\n"},
        {dir.File("junk.sbs"), ErrorLine(workbook_messages::kErrNotWorkbook) + "pulsebook: " + dir.File("junk.sbs") +
                                   ": line 2: the first line is not \"## KDX Builder Setup File: Do not edit!!\"\n"},
        {dir.File("empty.sbs"), ErrorLine(workbook_messages::kErrNotWorkbook) + "pulsebook: " + dir.File("empty.sbs") +
                                    ": line 1: the file is empty\n"},
        {dir.File("old.sbs"),
         ErrorLine(workbook_messages::kErrFormat) + "pulsebook: " + dir.File("old.sbs") +
             ": line 4: the format \"v0.90.00\" is older than the oldest this build reads, v1.00.01\n"},
        {dir.File("other.sbs"),
         ErrorLine(workbook_messages::kErrDevice) + "pulsebook: " + dir.File("other.sbs") +
             ": line 5: the workbook is for the device \"DEMO16\"; the device loaded is \"DEMO8\"\n"},
        {dir.File("nodevice.sbs"), ErrorLine(workbook_messages::kErrDevice) + "pulsebook: " + dir.File("nodevice.sbs") +
                                       ": line 5: no \"## DEVICE:  \" line naming the workbook's device (the device "
                                       "loaded is \"DEMO8\")\n"},
    };
    for (const auto& c : cases)
        for (const char* cmd : {"generate", "resave"}) {
            std::vector<std::string> args = {cmd, c.file};
            if (std::string(cmd) == "resave") args.push_back(dir.File("out.sbs"));
            args.insert(args.end(), {"--device", kDemo8});
            auto r = RunCli(args);
            EXPECT_EQ(r.status, 1) << cmd << " " << c.file;
            EXPECT_EQ(r.err, c.line);
            EXPECT_EQ(r.out, "");
        }
}

TEST(Cli, NothingToGenerate) {
    test::CScratchDir dir;
    dir.Write("empty.sbs", Header());
    auto r = RunCli({"generate", dir.File("empty.sbs"), "--device", kDemo8});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "output: Workbook \"" + dir.File("empty.sbs") +
                         "\" loaded successfully.\noutput: Please define some synchronous stimulus first.\n");
    auto o = RunCli({"generate", dir.File("empty.sbs"), "--device", kDemo8, "-o", dir.File("x.kdx")});
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.kdx")));
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

const std::string kFixtures = PULSEBOOK_FIXTURES;

TEST(CliFire, RowsInOrderRepeatedWithCountersAndPacketsCarryingOn) {
    auto r = RunCli({"fire", kFixtures + "/asynch.sbs", "--row", "4", "--row", "3", "--times", "2", "--device", kDemo8,
                     "--project", kFixtures});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Slurp(kFixtures + "/asynch_fire.expected"));
    // Each press is one testbench; the second round takes the next packet and numbers.
    size_t count = 0;
    for (size_t p = r.out.find("testbench for\"demo8\" is"); p != std::string::npos;
         p = r.out.find("testbench for\"demo8\" is", p + 1))
        ++count;
    EXPECT_EQ(count, 4u);
    // A comment line between one testbench and the next, naming the row pressed.
    EXPECT_EQ(r.out.rfind("testbench for", 0), 0u);
    for (const char* between : {"end testbench;\n// ---- Asynch row 3 ----\ntestbench for",
                                "end testbench;\n// ---- Asynch row 4 ----\ntestbench for"})
        EXPECT_NE(r.out.find(between), std::string::npos) << between;
    EXPECT_NE(r.out.find("packet_RCREG_async__mf_1 := \"41 54\";"), std::string::npos);
    EXPECT_NE(r.out.find("packet_RCREG_async__mf_2 := \"0D 0A\";"), std::string::npos);
    EXPECT_NE(r.out.find("packet_RCREG_async__md_2"), std::string::npos);
    EXPECT_EQ(r.err, "output: Workbook \"" + kFixtures + "/asynch.sbs\" loaded successfully.\n");
}

TEST(CliFire, NothingFiredIsStatusOne) {
    CGolden golden;
    // In a project folder without it the packet file is not found: the row cannot fire.
    auto r = golden.Run(
        {"fire", kFixtures + "/asynch.sbs", "--row", "4", "--device", kDemo8, "--project", PULSEBOOK_SOURCE_DIR},
        PULSEBOOK_SOURCE_DIR);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("message: Stimulus: error: Failed to open file " PULSEBOOK_SOURCE_DIR "/packets.txt\n"),
              std::string::npos);

    auto past = golden.Run({"fire", kFixtures + "/asynch.sbs", "--row", "9", "--device", kDemo8});
    EXPECT_EQ(past.err.find("Failed to open file"), std::string::npos) << "found beside the workbook";
    EXPECT_EQ(past.status, 1);
    EXPECT_NE(past.err.find("row 9 is not a row of the Asynch sheet"), std::string::npos);
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(CliGenerate, ToStandardOutputIsExactlyTheAppliedText) {
    auto r = RunCli({"generate", kFixtures + "/old140.sbs", "--device", kDemo8});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "\n"
              "configuration for \"demo8\" is\n"
              "end configuration;\n"
              "\n\n"
              "testbench for \"demo8\" is\n"
              "begin\n"
              "    process is\n"
              "    begin\n"
              "        wait for 1 ms;\n"
              "        report \"Stimulus actions after 1 ms\";\n"
              "        RB0 <= '0';\n"
              "        wait for 1 ms;\n"
              "        report \"Stimulus actions after 2 ms\";\n"
              "        RB0 <= '1';\n"
              "        PORTB.RB <= B\"00001111\";\n"
              "        wait;\n"
              "    end process;\n"
              "\n"
              "end testbench;\n"
              "\n");
    EXPECT_EQ(r.err, "output: Workbook \"" + kFixtures +
                         "/old140.sbs\" loaded successfully.\noutput: Synchronous stimulus applied successfully.\n");
}

TEST(CliGenerate, ToAFileWithHeaderAndCrlf) {
    test::CScratchDir dir;
    CGolden golden;
    golden.Scratch(dir);
    auto r = golden.Run({"generate", kFixtures + "/old140.sbs", "--device", kDemo8, "-o", dir.File("out.kdx")});
    golden.File(dir.File("out.kdx"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string kdx = dir.Read("out.kdx");
    EXPECT_EQ(kdx.rfind("// \r\n// " + dir.File("out.kdx") + "\r\n// Generated by Stimulus ver. ", 0), 0u) << kdx;
    EXPECT_NE(kdx.find("\r\n        PORTB.RB <= B\"00001111\";\r\n"), std::string::npos);
    EXPECT_EQ(kdx.find("\n\n"), std::string::npos);  // every line end is CRLF
}

TEST(CliGenerate, RefusedApplyIsStatusOne) {
    test::CScratchDir dir;
    auto device = Slurp(kDemo8);
    device.insert(device.find('{') + 1, "\"failing\": [\"AttachKDXBuf\"],");
    dir.Write("failing.json", device);
    CGolden golden;
    golden.Scratch(dir);
    auto r = golden.Run({"generate", kFixtures + "/old140.sbs", "--device", dir.File("failing.json")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("output: Failed to apply synchronous stimulus.\n"
                         "message: Stimulus: error: Failed to send synchronous stimulus to simulator.\n"),
              std::string::npos)
        << r.err;
}

TEST(CliResave, MigratesAnOlderWorkbookToTheCurrentFormat) {
    test::CScratchDir dir;
    CGolden golden;
    golden.Scratch(dir);
    auto r = golden.Run({"resave", kFixtures + "/old140.sbs", dir.File("new.sbs"), "--device", kDemo8});
    golden.File(dir.File("new.sbs"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string saved = dir.Read("new.sbs");
    EXPECT_NE(saved.find("## FORMAT:  v2.00.01\r\n"), std::string::npos);
    EXPECT_NE(saved.find("## PINREGACTIONS\r\nms\r\nNo Repeat\r\nRB0\r\nPORTB\r\n--\r\n2\r\n1\r\n0F\r\n--\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("## ASYNCH\r\n&\r\n## ADVANCEDKDX\r\n\r\n0\r\n&\r\n"), std::string::npos);
    // The migrated file generates the same testbench as the original.
    auto before = RunCli({"generate", kFixtures + "/old140.sbs", "--device", kDemo8});
    auto after = RunCli({"generate", dir.File("new.sbs"), "--device", kDemo8});
    EXPECT_EQ(before.out, after.out);
}

TEST(CliGenerate, TheDemoWorkbook) {
    CGolden golden;
    auto r = golden.Run({"generate", std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks/demo.sbs", "--device",
                         kDemo8, "--project", std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("message:"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("        loop;\n"), std::string::npos);
    EXPECT_NE(r.out.find("        PORTC.RC <= B\"10100101\";\n"), std::string::npos);
    // The Advanced page's trigger, after the timetable's process.
    EXPECT_NE(r.out.find("    end process;\n"
                         "\n"
                         "    // button pressed\n"
                         "    COND1: process is\n"
                         "    begin\n"
                         "        wait until RA1 == '1';\n"
                         "        wait for 10 us;\n"
                         "        report \"button pressed\";\n"
                         "        RB2 <= '1';\n"
                         "        TMR1L <= 16#80#;\n"
                         "        wait for 1 ms;\n"
                         "    end process COND1;\n"
                         "\n"),
              std::string::npos)
        << r.out;
    // The clocks: one from the start for ever, one from main for 2000 cycles.
    EXPECT_NE(r.out.find("    end process COND1;\n"
                         "\n"
                         "    // status LED\n"
                         "    heartbeat: process is\n"
                         "    begin\n"
                         "        report \"status LED\";\n"
                         "        loop\n"
                         "            RB2 <= '0';\n"
                         "            wait for 50 ic;\n"
                         "            RB2 <= '1';\n"
                         "            wait for 50 ic;\n"
                         "        end loop;\n"
                         "        RB2 <= '1';\n"
                         "    end process heartbeat;\n"
                         "\n"
                         "    // SPI clock \"SCK\" once main runs\n"
                         "    clk_1: process is\n"
                         "        variable clk_1_end: cycle;\n"
                         "    begin\n"
                         "        wait until PC == main;\n"
                         "        clk_1_end:= 2000 ic + now();\n"
                         "        report \"SPI clock \"\"SCK\"\" once main runs\";\n"
                         "        loop\n"
                         "            RC3 <= '1';\n"
                         "            if clk_1_end - now() < 4 ic then\n"
                         "                wait for clk_1_end - now();\n"
                         "            else\n"
                         "                wait for 4 ic;\n"
                         "            end if;\n"
                         "            exit when now() >= clk_1_end;\n"
                         "            RC3 <= '0';\n"
                         "            if clk_1_end - now() < 4 ic then\n"
                         "                wait for clk_1_end - now();\n"
                         "            else\n"
                         "                wait for 4 ic;\n"
                         "            end if;\n"
                         "            exit when now() >= clk_1_end;\n"
                         "        end loop;\n"
                         "        RC3 <= '0';\n"
                         "    end process clk_1;\n"
                         "\n"),
              std::string::npos)
        << r.out;
    // The register pages: the code labels and the variables their rows use are shared.
    EXPECT_NE(r.out.find("configuration for \"demo8\" is\n"
                         "    shared label isr;\n"
                         "    shared label main;\n"
                         "    shared label read_adc;\n"
                         "    shared variable adc_value;\n"
                         "    shared variable count;\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("    // ADC result at each conversion\n"
                         "    adc_feed: process is\n"
                         "    begin\n"
                         "        triggerin(\"adc_samples.txt\", hex_mode, ADRESH, read_adc, true);\n"
                         "        wait;\n"
                         "    end process adc_feed;\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("        triggerin_gpr(\"counts.txt\", dec_mode, count, isr, false, 8);\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("    // Register Injection (message-based)\n    uart_in: process is\n"), std::string::npos);
    EXPECT_NE(r.out.find("        file_close(data_file_RCREG);\n        wait;\n    end process uart_in;\n"),
              std::string::npos);
    // Register Trace, after the injection processes.
    EXPECT_NE(r.out.find("    end process uart_in;\n\n"
                         "    // Every byte sent\n"
                         "    tx_log: process is\n"
                         "    begin\n"
                         "        accessout(\"tx_trace.txt\", hex_mode, TXREG);\n"
                         "        wait;\n"
                         "    end process tx_log;\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("    // Register Trace\n    process is\n    begin\n"
                         "        triggerout(\"portc_trace.txt\", hex_mode, PORTC, main);\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("        triggerout_gpr(\"adc_values.txt\", dec_mode, adc_value, read_adc, 8);\n"),
              std::string::npos);
}

TEST(CliResave, TheDemoWorkbookIsWrittenBackAsItWas) {
    test::CScratchDir dir;
    const std::string demo = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks/demo.sbs";
    auto r = RunCli({"resave", demo, dir.File("demo.sbs"), "--device", kDemo8, "--project",
                     std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string original = Slurp(demo);
    const std::string saved = dir.Read("demo.sbs");
    // Everything after the version line (which names this build).
    EXPECT_EQ(saved.substr(saved.find("## FORMAT:")), original.substr(original.find("## FORMAT:")));
}

TEST(CliGenerate, TheSeedsOfMessageProcessesFollowSourceDateEpoch) {
    test::CScratchDir dir;
    auto run = [&](const std::string& epoch, const std::string& name) {
        const std::string cmd = "SOURCE_DATE_EPOCH=" + epoch + " " + Quote(PULSEBOOK_CLI) + " generate " +
                                Quote(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks/demo.sbs") +
                                " --device " + Quote(kDemo8) + " --project " +
                                Quote(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks") + " >" +
                                Quote(dir.File(name)) + " 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        const std::string text = dir.Read(name);
        const size_t at = text.find("rand_seed1_RCREG : integer := ");
        EXPECT_NE(at, std::string::npos);
        return text.substr(at, 120);
    };
    EXPECT_EQ(run("1246611903", "a"), run("1246611903", "b"));
    EXPECT_NE(run("1246611903", "a"), run("1246611904", "c"));
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(CliGenerate, HeaderTimeIsTheClockOrSourceDateEpoch) {
    test::CScratchDir dir;
    {
        CGolden golden;
        golden.Scratch(dir);
        auto pinned = golden.Run({"generate", kFixtures + "/old140.sbs", "--device", kDemo8, "-o", dir.File("a.kdx")},
                                 {}, {"SOURCE_DATE_EPOCH=1246611903"});
        golden.File(dir.File("a.kdx"));
        ASSERT_EQ(pinned.status, 0);
        EXPECT_NE(dir.Read("a.kdx").find("\r\n// 7/3/2009 09:05:03\r\n"), std::string::npos);
    }

    // Without it, today's date (not a fixed one).
    auto r = RunCli({"generate", kFixtures + "/old140.sbs", "--device", kDemo8, "-o", dir.File("b.kdx")});
    ASSERT_EQ(r.status, 0);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const std::string year = "/" + std::to_string(tm.tm_year + 1900) + " ";
    EXPECT_NE(dir.Read("b.kdx").find(year), std::string::npos) << dir.Read("b.kdx").substr(0, 120);
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

// A KDX file to attach: the simulator compiles what is attached, so it is a testbench.
const std::string kAttachedBody =
    "testbench for \"demo8\" is\r\nbegin\r\n    process is\r\n    begin\r\n        wait;\r\n    end process;\r\n";
const std::string kAttached = kAttachedBody + "end testbench;\r\n\r\n";

TEST(CliImport, AnOlderFileIsConvertedBesideItselfAndAttached) {
    test::CScratchDir dir;
    std::filesystem::create_directories(dir.File("OLD"));
    dir.Write("OLD/Data.STI", "CYCLE RB0 RB1\r\n10 1 0 ; go\r\n");
    CGolden golden;
    golden.Scratch(dir);
    // Names relative to where the command starts, although attaching moves into the file's folder.
    auto r = golden.Run({"import", "OLD/Data.STI", "--save", "w.sbs", "--device", kDemo8}, dir.Path().string());
    golden.File(dir.File("OLD/Data.kdx"));
    golden.File(dir.File("w.sbs"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.File("OLD/Data.kdx") + "\n");
    EXPECT_EQ(r.err, "");
    const std::string kdx = dir.Read("OLD/Data.kdx");
    EXPECT_EQ(kdx.rfind("//  " + dir.File("OLD/Data.kdx") + "\r\n//  Converted Stimulus file from " +
                            dir.File("OLD/Data.STI") + "\r\n",
                        0),
              0u)
        << kdx;
    EXPECT_EQ(kdx.substr(kdx.find("begin\r\n")),
              "begin\r\n\tprocess is\r\n\tbegin\r\n\t\twait for 9 ic;//; go\r\n\t\tRB0 <= '1';\r\n"
              "\t\tRB1 <= '0';\r\n\t\twait;\r\n\tend process;\r\nend testbench;\r\n\r\n");
    EXPECT_NE(dir.Read("w.sbs").find("## ADVANCEDKDX\r\n" + dir.File("OLD/Data.kdx") + "\r\n0\r\n&\r\n"),
              std::string::npos);
}

TEST(CliImport, AKdxFileIsAttachedAsItIsFromTheProjectFolderIfNeeded) {
    test::CScratchDir dir;
    dir.Write("p.kdx", kAttached);
    auto r = RunCli({"import", "/elsewhere/p.kdx", "--device", kDemo8, "--project", dir.Path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.File("p.kdx") + "\n");
    EXPECT_EQ(r.err, "output: KDX file \"/elsewhere/p.kdx\" not found.\noutput: KDX file \"" + dir.File("p.kdx") +
                         "\" found instead.\n");
    EXPECT_EQ(dir.Read("p.kdx"), kAttached);
}

TEST(CliImport, IntoAnAttachedFile) {
    test::CScratchDir dir;
    dir.Write("s.ssti", "1;PC;0x1A;-;porta;in.txt\n");
    dir.Write("a.kdx", kAttached);
    auto r = RunCli({"import", dir.File("s.ssti"), "--into", dir.File("a.kdx"), "--device", kDemo8});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.File("a.kdx") + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.Read("a.kdx"), kAttachedBody + "\r\n//Merged data from " + dir.File("s") +
                                     "\r\n//Stimulus File\r\n\tprocess is\r\n\tbegin\r\n"
                                     "\t\ttriggerin(\"in.txt\",hex_mode,PORTA,26,true);\r\n\t\twait;\r\n"
                                     "\tend process;\r\nend testbench;\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.kdx")));
}

TEST(CliImport, FailuresAreStatusOneWithTheComponentsMessages) {
    test::CScratchDir dir;
    dir.Write("a.kdx", kAttached);
    dir.Write("other.kdx", "testbench for \"demo16\" is\nbegin\n    p;\nend testbench;\n");
    dir.Write("bad.ssti", "1;Cycles;2\n");
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {{"import", dir.File("gone.sti")},
         "",
         "message: Stimulus: exclamation: Error opening file " + dir.File("gone.sti") +
             " for import.\nmessage: Stimulus: error: Failed to Import old stimulus file " + dir.File("gone.sti") +
             "\npulsebook: " + dir.File("gone.sti") + ": No such file or directory\n"},
        {{"import", dir.File("other.kdx"), "--into", dir.File("a.kdx"), "--save", dir.File("w.sbs")},
         dir.File("a.kdx") + "\n",
         "message: Stimulus: exclamation: configuration testbench's do not match.\n"
         "message: Stimulus: error: Failed to Import stimulus file " +
             dir.File("other.kdx") + "\n"},
        {{"import", dir.File("bad.ssti"), "--into", dir.File("a.kdx")},
         dir.File("a.kdx") + "\n",
         "message: Stimulus: error: Bad Pin/Register based File Format\n"
         "message: Stimulus: error: Failed to Import stimulus file " +
             dir.File("bad.ssti") + "\n"},
        {{"import", dir.File("a.kdx"), "--into", dir.File("gone.kdx")},
         "",
         "output: KDX file \"" + dir.File("gone.kdx") +
             "\" not found.\nmessage: Stimulus: error: Failed to attach KDX file.\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--device", kDemo8});
        auto r = RunCli(args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(dir.Read("a.kdx"), kAttached) << c.args[1];
        EXPECT_FALSE(std::filesystem::exists(dir.File("w.sbs"))) << c.args[1];
    }
    EXPECT_EQ(RunCli({"import", "--device", kDemo8}).status, 2);
}

TEST(CliImport, AFileThatIsNoKdxIsRefusedAndNothingIsAttached) {
    // The simulator compiles what is attached: a text, a workbook, a broken
    // testbench are refused with their errors on its output window.
    test::CScratchDir dir;
    dir.Write("notes.txt", "some notes\n");
    dir.Write("w.sbs", "## KDX Builder Setup File: Do not edit!!\r\n");
    dir.Write("open.kdx", "testbench for \"demo8\" is\nbegin\n");
    dir.Write("nul.kdx", "testbench for \"demo8\" is\nbegin\n" + std::string(1, '\0') + "\nend testbench;\n");
    struct Case {
        std::string file;
        std::vector<std::string> errors;  // each after "output: FILE:"
    } cases[] = {
        {"notes.txt", {"1:1: expected \"configuration\" or \"testbench\", found \"some\""}},
        {"w.sbs", {}},
        {"open.kdx", {"3:1: expected \"end\", found the end of the text"}},
        {"nul.kdx", {"3:1: expected a token, found a NUL byte"}},
    };
    for (const auto& c : cases) {
        for (bool into : {false, true}) {
            std::vector<std::string> args = {"import", dir.File(c.file), "--device",
                                             kDemo8,   "--save",         dir.File("o.sbs")};
            if (into) args = {"import", dir.File("s.sti"), "--into", dir.File(c.file), "--device", kDemo8};
            auto r = RunCli(args);
            EXPECT_EQ(r.status, 1) << c.file;
            EXPECT_EQ(r.out, "") << c.file;
            std::string err;
            for (const std::string& e : c.errors) err += "output: " + dir.File(c.file) + ":" + e + "\n";
            if (!c.errors.empty()) {
                EXPECT_EQ(r.err, err + "message: Stimulus: error: Failed to attach KDX file.\n") << c.file;
            } else {
                EXPECT_EQ(r.err.rfind("output: " + dir.File(c.file) + ":1:1: ", 0), 0u) << r.err;
                EXPECT_TRUE(r.err.ends_with("\nmessage: Stimulus: error: Failed to attach KDX file.\n")) << r.err;
            }
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.sbs")));
}

TEST(CliImport, AsynchRowsOfAPstiFileAreKeptBySave) {
    test::CScratchDir dir;
    dir.Write("p.psti", "Clock checked RB0 - 5 7 - checked\nAsynch - RA2 Pulse - - - - one cycle\n");
    CGolden golden;
    golden.Scratch(dir);
    auto r = golden.Run({"import", dir.File("p.psti"), "--save", dir.File("w.sbs"), "--device", kDemo8});
    golden.File(dir.File("p.kdx"));
    golden.File(dir.File("w.sbs"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.File("p.kdx") + "\n");
    const std::string saved = dir.Read("w.sbs");
    EXPECT_NE(saved.find("## ASYNCH\r\nPin\r\nRA2\r\nPulse High\r\n1 cyc\r\none cycle\r\n-1\r\n--\r\n&\r\n"
                         "## ADVANCEDKDX\r\n" +
                         dir.File("p.kdx") + "\r\n0\r\n&\r\n"),
              std::string::npos)
        << saved;
    // The saved workbook brings both back.
    auto g = RunCli({"resave", dir.File("w.sbs"), dir.File("again.sbs"), "--device", kDemo8});
    EXPECT_EQ(g.status, 0) << g.err;
    const std::string again = dir.Read("again.sbs");
    EXPECT_EQ(again.substr(again.find("## ASYNCH")), saved.substr(saved.find("## ASYNCH")));
}

// What only regular files can be: a FIFO blocks its reader until a writer
// comes, and /dev/zero never ends.
class CliInputs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0); }

    // The Asynch fixture with its packet file named `packets`.
    std::string WorkbookWithPackets(const std::string& packets) const {
        std::string text = Slurp(kFixtures + "/asynch.sbs");
        text.replace(text.find("packets.txt"), std::string("packets.txt").size(), packets);
        dir.Write("packets.sbs", text);
        return dir.File("packets.sbs");
    }

    test::CScratchDir dir;
    const std::string fifo = dir.File("fifo");
};

std::string NotRegular(const std::string& path, const char* kind) {
    return "pulsebook: " + path + ": is " + kind + ", not a regular file\n";
}

// Each name that is no regular file, with the kind the reason names.
std::vector<std::pair<std::string, const char*>> Specials(const std::string& fifo) {
    return {{fifo, "a FIFO"}, {"/dev/zero", "a character device"}};
}

TEST_F(CliInputs, AWorkbookThatIsNoRegularFileIsRefusedWithTheReason) {
    const std::string loading = "message: Stimulus: error: Error loading Stimulus Workbook.\n";
    for (const auto& [file, kind] : Specials(fifo))
        for (const char* cmd : {"generate", "resave", "fire"}) {
            SCOPED_TRACE(std::string(cmd) + " " + file);
            std::vector<std::string> args = {cmd, file, "--device", kDemo8};
            if (std::string(cmd) == "resave") args.push_back(dir.File("out.sbs"));
            if (std::string(cmd) == "fire") args.insert(args.end(), {"--row", "1"});
            auto r = RunCli(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, loading + NotRegular(file, kind));
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.sbs")));
        }
}

TEST_F(CliInputs, ADeviceFileThatIsNoRegularFileIsBadUsage) {
    for (const auto& [file, kind] : Specials(fifo)) {
        auto r = RunCli({"generate", kFixtures + "/old140.sbs", "--device", file});
        EXPECT_EQ(r.status, 2) << file;
        EXPECT_EQ(r.err, NotRegular(file, kind));
    }
}

TEST_F(CliInputs, APacketFileThatIsNoRegularFileDoesNotOpen) {
    CGolden golden;
    golden.Scratch(dir);
    for (const auto& [file, kind] : Specials(fifo)) {
        auto r = golden.Run({"fire", WorkbookWithPackets(file), "--row", "4", "--device", kDemo8});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("message: Stimulus: error: Failed to open file " + file + "\n" + NotRegular(file, kind)),
                  std::string::npos)
            << r.err;
    }
    // A regular one of the same row still fires.
    auto r = golden.Run({"fire", WorkbookWithPackets(kFixtures + "/packets.txt"), "--row", "4", "--device", kDemo8});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("packet_RCREG_async__mf_1 := \"41 54\";"), std::string::npos);
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

// The two commands that write a file, each as it is run against a target.
struct CWriter {
    const char* name;
    const char* file;  // in the names of expected files
    std::vector<std::string> (*args)(const std::string& target);
    const char* message;  // the component's own, when the write fails
};
const CWriter kWriters[] = {
    {"resave", "resave",
     [](const std::string& t) {
         return std::vector<std::string>{"resave", kFixtures + "/old140.sbs", t};
     },
     "message: Stimulus: error: Error saving Stimulus Workbook.\n"},
    {"generate -o", "generate",
     [](const std::string& t) {
         return std::vector<std::string>{"generate", kFixtures + "/old140.sbs", "-o", t};
     },
     "message: Stimulus: error: Error writing to KDX file.\n"},
};

std::vector<std::string> WithDevice(std::vector<std::string> args) {
    args.insert(args.end(), {"--device", kDemo8});
    return args;
}

size_t EntryCount(const test::CScratchDir& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

TEST(CliSave, ALinkStaysALinkAndTheModeIsKept) {
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        test::CScratchDir dir;
        dir.Write("real", "old");
        ASSERT_EQ(::symlink("real", dir.File("link").c_str()), 0);
        dir.Write("private", "old");
        ASSERT_EQ(::chmod(dir.File("private").c_str(), 0600), 0);
        for (const char* target : {"link", "private"}) {
            auto r = RunCli(WithDevice(w.args(dir.File(target))));
            EXPECT_EQ(r.status, 0) << target << ": " << r.err;
        }
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir.File("link"))));
        EXPECT_NE(dir.Read("real"), "old");
        EXPECT_NE(dir.Read("private"), "old");
        EXPECT_EQ(std::filesystem::status(dir.File("private")).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(EntryCount(dir), 3u);
    }
}

TEST(CliSave, WhatMayNotBeReplacedIsRefusedWithTheReasonAndLeftAsItWas) {
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        test::CScratchDir dir;
        dir.Write("readonly", "old");
        ASSERT_EQ(::chmod(dir.File("readonly").c_str(), 0444), 0);
        dir.Write("hard", "old");
        ASSERT_EQ(::link(dir.File("hard").c_str(), dir.File("hard2").c_str()), 0);
        ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
        ASSERT_EQ(::symlink("/dev/null", dir.File("null").c_str()), 0);
        struct Case {
            const char* target;
            std::string reason;
        } cases[] = {
            {"readonly", "Permission denied (the file is read-only)"},  // as root too
            {"hard", "the file has 2 hard links; saving would separate them, so it is not replaced"},
            {"fifo", "is a FIFO, not a regular file"},
            {"null", "is a character device, not a regular file"},
        };
        CGolden golden(std::string("CliSave.WhatMayNotBeReplacedIsRefused.") + w.file);
        golden.Scratch(dir);
        for (const auto& c : cases) {
            auto r = golden.Run(WithDevice(w.args(dir.File(c.target))));
            EXPECT_EQ(r.status, 1) << c.target;
            EXPECT_NE(r.err.find(w.message + std::string("pulsebook: ") + dir.File(c.target) + ": " + c.reason + "\n"),
                      std::string::npos)
                << r.err;
        }
        EXPECT_EQ(dir.Read("readonly"), "old");
        EXPECT_EQ(dir.Read("hard"), "old");
        EXPECT_EQ(std::filesystem::hard_link_count(dir.File("hard")), 2u);
        EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir.File("null"))));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
        EXPECT_EQ(EntryCount(dir), 5u);
    }
}

TEST(CliSave, AWritePastTheFileSizeLimitFailsAndKeepsTheOldFile) {
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        test::CScratchDir dir;
        dir.Write("out", "old");
        // 512-byte blocks: the old file fits, the new one (from the demo workbook) does not.
        auto args = w.args(dir.File("out"));
        args[1] = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks/demo.sbs";
        args.insert(args.end(), {"--project", std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks"});
        auto r = RunShell("ulimit -f 1 && " + CliCommand(WithDevice(args)));
        CGolden golden(std::string("CliSave.AWritePastTheFileSizeLimitFails.") + w.file);
        golden.Scratch(dir);
        golden.Record(WithDevice(args), r);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(w.message + std::string("pulsebook: ") + dir.File("out") + ": File too large\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(dir.Read("out"), "old");
        EXPECT_EQ(EntryCount(dir), 1u) << "no temporary file stays";
    }
}

TEST(CliSave, TheLongestNamesAreWritten) {
    for (const auto& w : kWriters) {
        test::CScratchDir dir;
        for (size_t length : {245u, 250u, 255u}) {
            const std::string name(length - 4, 'n');
            auto r = RunCli(WithDevice(w.args(dir.File(name + ".sbs"))));
            EXPECT_EQ(r.status, 0) << w.name << " " << length << ": " << r.err;
        }
        EXPECT_EQ(EntryCount(dir), 3u);
    }
}

TEST(CliGenerate, AnOutputThatIsAnInputIsRefused) {
    test::CScratchDir dir;
    const std::string workbook = Slurp(kFixtures + "/old140.sbs");
    dir.Write("w.sbs", workbook);
    dir.Write("d.json", Slurp(kDemo8));
    std::filesystem::create_directories(dir.File("sub"));
    ASSERT_EQ(::symlink("w.sbs", dir.File("soft.sbs").c_str()), 0);
    ASSERT_EQ(::link(dir.File("w.sbs").c_str(), dir.File("hard.sbs").c_str()), 0);
    const std::string device = dir.File("d.json");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"generate", dir.File("w.sbs"), "-o", dir.File("w.sbs")},
         "the output " + dir.File("w.sbs") + " is the workbook"},
        {{"generate", "w.sbs", "-o", dir.File("sub/../w.sbs")}, "is the workbook w.sbs itself"},
        {{"generate", dir.File("w.sbs"), "-o", dir.File("soft.sbs")}, "is the workbook"},
        {{"generate", dir.File("soft.sbs"), "-o", dir.File("hard.sbs")}, "is the workbook"},
        {{"generate", dir.File("w.sbs"), "-o", device}, "is the device file"},
        {{"resave", dir.File("w.sbs"), device}, "is the device file"},
    };
    CGolden golden;
    golden.Scratch(dir);
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--device", device});
        auto r = golden.Run(args, dir.Path().string());
        EXPECT_EQ(r.status, 2) << args[3];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(dir.Read("w.sbs"), workbook);
        EXPECT_EQ(dir.Read("d.json"), Slurp(kDemo8));
    }
    // A workbook saved over itself is what resave is for.
    auto r = RunCli({"resave", dir.File("w.sbs"), dir.File("soft.sbs"), "--device", device});
    EXPECT_EQ(r.status, 1) << r.err;  // the hard link is not parted
    EXPECT_EQ(::unlink(dir.File("hard.sbs").c_str()), 0);
    r = RunCli({"resave", dir.File("w.sbs"), dir.File("soft.sbs"), "--device", device});
    EXPECT_EQ(r.status, 0) << r.err;
}

// Every command that writes checks its output against each of its inputs,
// the file read as much as the device file behind it.
TEST(CliOutput, NoCommandWritesOverItsOwnInputs) {
    test::CScratchDir dir;
    const std::string kdx =
        "configuration for \"demo8\" is\nend configuration;\n\ntestbench for \"demo8\" is\n"
        "begin\nend testbench;\n";
    const std::map<std::string, std::string> files = {
        {"w.sbs", Slurp(kFixtures + "/old140.sbs")},
        {"d.json", Slurp(kDemo8)},
        {"t.kdx", kdx},
        {"u.kdx", kdx},
        {"t.vcd", "$timescale 1ns $end\n$var wire 1 ! RB0 $end\n$enddefinitions $end\n#0\n1!\n"},
        {"regs.ssti", Slurp(PULSEBOOK_SOURCE_DIR "/examples/legacy/regs.ssti")},
    };
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"vcd", "w.sbs", "-o", "w.sbs"}, "the output w.sbs is the workbook w.sbs itself"},
        {{"vcd", "w.sbs", "-o", "d.json"}, "is the device file"},
        {{"vcd-import", "t.vcd", "t.vcd"}, "the output t.vcd is the dump t.vcd itself"},
        {{"vcd-import", "t.vcd", "d.json"}, "is the device file"},
        {{"import", "t.kdx", "--save", "t.kdx"}, "is the file to import"},
        {{"import", "t.kdx", "--into", "u.kdx", "--save", "u.kdx"}, "is the KDX file"},
        {{"import", "t.kdx", "--save", "d.json"}, "is the device file"},
        {{"import", "regs.ssti", "--save", "regs.kdx"}, "is the attached KDX file"},
        {{"new", "d.json", "--force"}, "is the device file"},
        {{"run", "w.sbs", "--vcd", "d.json"}, "is the device file"},
    };
    for (const auto& c : cases) {
        for (const auto& [name, text] : files) dir.Write(name, text);
        std::filesystem::remove(dir.File("regs.kdx"));
        auto args = c.args;
        args.insert(args.end(), {"--device", "d.json"});
        const CRun r = RunCli(args, dir.Path().string());
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        for (const auto& [name, text] : files) EXPECT_EQ(dir.Read(name), text) << c.args[0] << ": " << name;
    }
}

TEST(CliOutput, StandardOutputThatCannotTakeThePayloadIsStatusOne) {
    const auto generate = WithDevice({"generate", kFixtures + "/old140.sbs"});
    const auto fire =
        WithDevice({"fire", kFixtures + "/asynch.sbs", "--row", "4", "--times", "50", "--project", kFixtures});
    test::CScratchDir dir;
    const std::string file = ">" + Quote(dir.File("out"));
    struct Case {
        std::vector<std::string> args;
        std::string redirect;
        const char* reason;
        const char* limit = "";
    } cases[] = {
        {generate, ">/dev/full", "No space left on device"},
        {generate, ">&-", "Bad file descriptor"},
        {fire, ">/dev/full", "No space left on device"},
        {fire, ">&-", "Bad file descriptor"},
        // Past the file-size limit the write fails; the process is not killed.
        {fire, file, "File too large", "ulimit -f 1 && "},
    };
    CGolden golden;
    golden.Scratch(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.limit + c.redirect);
        auto r = RunShell(c.limit + CliCommand(c.args) + " " + c.redirect);
        std::vector<std::string> shown = c.args;
        shown.push_back(c.redirect);
        golden.Record(shown, r);
        EXPECT_EQ(r.status, 1);
        const std::string line = std::string("pulsebook: cannot write standard output: ") + c.reason + "\n";
        ASSERT_GE(r.err.size(), line.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line) << r.err;
    }
}

TEST(CliFire, ALongRunIsPrintedAsItGoes) {
    const auto fire = [](const char* times) {
        return WithDevice(
            {"fire", kFixtures + "/asynch.sbs", "--row", "4", "--row", "3", "--times", times, "--project", kFixtures});
    };
    const auto two = RunCli(fire("2"));
    ASSERT_EQ(two.status, 0);
    // Nothing would reach `head` if every text were kept until the last press.
    auto r = RunShell(CliCommand(fire("2147483647")) + " 2>/dev/null | head -c 200000");
    ASSERT_EQ(r.out.size(), 200000u);
    EXPECT_EQ(r.out.substr(0, two.out.size()), two.out);
}

TEST(CliResave, AWorkbookOfANewerFormatIsNotSavedEmpty) {
    CGolden golden;
    for (const char* format : {"v2.00.02", "v2.00.01 ", "v3"}) {
        SCOPED_TRACE(std::string("\"") + format + "\"");
        test::CScratchDir dir;
        golden.Scratch(dir);
        std::string text = Slurp(kFixtures + "/asynch.sbs");
        text.replace(text.find("v2.00.01"), 8, format);
        dir.Write("w.sbs", text);
        for (const std::string& out : {dir.File("w.sbs"), dir.File("new.sbs")}) {
            auto r = golden.Run({"resave", dir.File("w.sbs"), out, "--device", kDemo8});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(
                r.err.find("pulsebook: " + dir.File("w.sbs") + ": nothing could be read: the workbook's format \"" +
                           format + "\" is not one this build reads (it reads up to v2.00.01), so it is not saved\n"),
                std::string::npos)
                << r.err;
            EXPECT_EQ(dir.Read("w.sbs"), text);
            EXPECT_FALSE(std::filesystem::exists(dir.File("new.sbs")));
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A sparse workbook of 200 MB under an address-space limit: with 100 MB the
// file cannot be held (the load fails with the reason); with 300 MB it can,
// but reading its one line cannot, and the exception ends the run in one line.
TEST(Cli, RunningOutOfMemoryIsOneLineAndStatusOne) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
    test::CScratchDir dir;
    dir.Write("big.sbs", "");
    std::filesystem::resize_file(dir.File("big.sbs"), 200u << 20);
    const auto generate = CliCommand(WithDevice({"generate", dir.File("big.sbs")}));
    auto held = RunShell("ulimit -v 100000 && " + generate);
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.err, "message: Stimulus: error: Error loading Stimulus Workbook.\npulsebook: " +
                            dir.File("big.sbs") + ": Cannot allocate memory\n");
    auto read = RunShell("ulimit -v 300000 && " + generate);
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(read.err, "pulsebook: out of memory\n");
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

// A scenario file for DEMO8 holding the Asynch section of the fixture workbook.
std::string ScenarioText(const std::string& device = "DEMO8", const std::string& kdx = "") {
    const std::string workbook = Slurp(kFixtures + "/asynch.sbs");
    const size_t from = workbook.find("## ASYNCH");
    const size_t to = workbook.find("## ADVANCEDKDX");
    return "## Stimulus Control File: Do not edit!!\r\nby the controller\r\n\r\n## DEVICE:  " + device +
           "\r\n## KDXFILE\r\n" + kdx + "\r\n\r\n" + workbook.substr(from, to - from);
}

TEST(CliScenario, FireTakesAScenarioInPlaceOfTheWorkbook) {
    test::CScratchDir dir;
    // The suffix is matched in any case.
    for (const char* name : {"run.stc", "RUN.STC", "run.Stc"}) {
        dir.Write(name, ScenarioText());
        auto r = RunCli({"fire", dir.File(name), "--row", "4", "--row", "3", "--times", "2", "--device", kDemo8,
                         "--project", kFixtures});
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.out, Slurp(kFixtures + "/asynch_fire.expected")) << name;
        EXPECT_EQ(r.err, "") << name;
    }
}

TEST(CliScenario, RefusedScenariosAreTheComponentsMessagesWithStatusOne) {
    test::CScratchDir dir;
    dir.Write("other.stc", ScenarioText("DEMO16"));
    dir.Write("workbook.stc", Slurp(kFixtures + "/asynch.sbs"));
    struct Case {
        std::string file;
        std::string line;
    } cases[] = {
        {dir.File("missing.stc"), "message: Stimulus: error: Error loading Stimulus Scenerio.\npulsebook: " +
                                      dir.File("missing.stc") + ": No such file or directory\n"},
        // Where and why under the component's message, both devices named.
        {dir.File("other.stc"),
         "message: Stimulus Controller: error: The device in Stimulus Scenario File does not "
         "match the current device selected.\npulsebook: " +
             dir.File("other.stc") +
             ": line 4: the scenario is for the device \"DEMO16\"; the device loaded is \"DEMO8\"\n"},
        {dir.File("workbook.stc"),
         "message: Stimulus Controller: error: This file does not seem to be an Stimulus Scenario File.\npulsebook: " +
             dir.File("workbook.stc") +
             ": line 1: the first line is not \"## Stimulus Control File: Do not edit!!\"\n"},
    };
    for (const auto& c : cases)
        for (const char* cmd : {"generate", "fire", "resave"}) {
            std::vector<std::string> args = {cmd, c.file};
            if (std::string(cmd) == "resave") args.push_back(dir.File("out.sbs"));
            if (std::string(cmd) == "fire") args.insert(args.end(), {"--row", "1"});
            args.insert(args.end(), {"--device", kDemo8});
            auto r = RunCli(args);
            EXPECT_EQ(r.status, 1) << cmd << " " << c.file;
            EXPECT_EQ(r.err, c.line) << cmd;
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.sbs")));
        }
}

TEST(CliScenario, GenerateAndResaveTakeAScenario) {
    test::CScratchDir dir;
    dir.Write("run.stc", ScenarioText());
    // A scenario holds asynchronous stimulus only.
    auto g = RunCli({"generate", dir.File("run.stc"), "--device", kDemo8, "--project", kFixtures});
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.out, "");
    EXPECT_EQ(g.err, "output: Please define some synchronous stimulus first.\n");

    // Resaved, the workbook keeps the scenario's rows and its attached KDX file.
    dir.Write("run.kdx", "testbench for \"demo8\" is\r\nbegin\r\nend testbench;\r\n");
    dir.Write("attached.stc", ScenarioText("DEMO8", dir.File("run.kdx")));
    auto r =
        RunCli({"resave", dir.File("attached.stc"), dir.File("out.sbs"), "--device", kDemo8, "--project", kFixtures});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string fixture = Slurp(kFixtures + "/asynch.sbs");
    const std::string asynch = fixture.substr(fixture.find("## ASYNCH"));
    const std::string saved = dir.Read("out.sbs");
    EXPECT_EQ(saved.substr(saved.find("## ASYNCH")), asynch.substr(0, asynch.find("## ADVANCEDKDX")) +
                                                         "## ADVANCEDKDX\r\n" + dir.File("run.kdx") + "\r\n0\r\n&\r\n");
}

}  // namespace
}  // namespace pulsebook
