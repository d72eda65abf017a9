// The pulsebook command line as scripts see it: exit status, standard output
// and standard error of real runs of the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "files/workbook_file.h"
#include "tests/apps/cli_run.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

using test::CRun;
using test::Quote;
using test::RunCli;
using test::Slurp;

const std::string kDemo8 = test::DevicePath("demo8");

std::string Header(const std::string& device = "DEMO8") {
    return "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n## DEVICE:  " +
           device + "\r\n\r\n";
}

TEST(Cli, VersionAndHelp) {
    auto v = RunCli({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("pulsebook ", 0), 0u);
    for (const char* cmd : {"generate", "fire", "resave", "import"}) {
        auto h = RunCli({cmd, "--help"});
        EXPECT_EQ(h.status, 0) << cmd;
        EXPECT_NE(h.out.find("--device"), std::string::npos) << cmd;
    }
}

TEST(Cli, BadUsageAndDeviceFilesGiveStatusTwo) {
    test::CScratchDir dir;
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
        auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty() || r.out.find("Usage") != std::string::npos || r.out.find("--help") != std::string::npos)
            << r.out;
    }
}

// The line of standard error that shows an error box of the component.
std::string ErrorLine(const std::string& text) { return "message: Stimulus: error: " + text + "\n"; }

TEST(Cli, WorkbookErrorsAreTheComponentsMessagesWithStatusOne) {
    test::CScratchDir dir;
    dir.Write("junk.sbs", "hello\n");
    dir.Write("other.sbs", Header("DEMO16"));
    struct Case {
        std::string file;
        std::string line;
    } cases[] = {
        {dir.File("missing.sbs"), ErrorLine(workbook_messages::kErrLoading)},
        {dir.File("junk.sbs"), ErrorLine(workbook_messages::kErrNotWorkbook)},
        {dir.File("other.sbs"), ErrorLine(workbook_messages::kErrDevice)},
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
    EXPECT_NE(r.out.find("packet_RCREG_async__mf_1 := \"41 54\";"), std::string::npos);
    EXPECT_NE(r.out.find("packet_RCREG_async__mf_2 := \"0D 0A\";"), std::string::npos);
    EXPECT_NE(r.out.find("packet_RCREG_async__md_2"), std::string::npos);
    EXPECT_EQ(r.err, "output: Workbook \"" + kFixtures + "/asynch.sbs\" loaded successfully.\n");
}

TEST(CliFire, NothingFiredIsStatusOne) {
    // Without the project folder the packet file is not found: the row cannot fire.
    auto r = RunCli({"fire", kFixtures + "/asynch.sbs", "--row", "4", "--device", kDemo8}, PULSEBOOK_SOURCE_DIR);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("message: Stimulus: error: Failed to open file packets.txt\n"), std::string::npos);

    auto past = RunCli({"fire", kFixtures + "/asynch.sbs", "--row", "9", "--device", kDemo8});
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
    auto r = RunCli({"generate", kFixtures + "/old140.sbs", "--device", kDemo8, "-o", dir.File("out.kdx")});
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
    auto r = RunCli({"generate", kFixtures + "/old140.sbs", "--device", dir.File("failing.json")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("output: Failed to apply synchronous stimulus.\n"
                         "message: Stimulus: error: Failed to send synchronous stimulus to simulator.\n"),
              std::string::npos)
        << r.err;
}

TEST(CliResave, MigratesAnOlderWorkbookToTheCurrentFormat) {
    test::CScratchDir dir;
    auto r = RunCli({"resave", kFixtures + "/old140.sbs", dir.File("new.sbs"), "--device", kDemo8});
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
    auto r = RunCli({"generate", std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks/demo.sbs", "--device", kDemo8,
                     "--project", std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks"});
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
    EXPECT_NE(r.out.find("        triggerin_gpr(\"counts.txt\", dec_mode, count, isr, false, 8);\n"), std::string::npos);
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
                                " --device " + Quote(kDemo8) + " >" + Quote(dir.File(name)) + " 2>/dev/null";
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
    const std::string cmd = std::string("SOURCE_DATE_EPOCH=1246611903 ") + "'" + PULSEBOOK_CLI + "' generate '" +
                            kFixtures + "/old140.sbs' --device '" + kDemo8 + "' -o '" + dir.File("a.kdx") +
                            "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(dir.Read("a.kdx").find("\r\n// 7/3/2009 09:05:03\r\n"), std::string::npos);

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

const std::string kAttached = "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\nend testbench;\r\n\r\n";

TEST(CliImport, AnOlderFileIsConvertedBesideItselfAndAttached) {
    test::CScratchDir dir;
    std::filesystem::create_directories(dir.File("OLD"));
    dir.Write("OLD/Data.STI", "CYCLE RB0 RB1\r\n10 1 0 ; go\r\n");
    // Names relative to where the command starts, although attaching moves into the file's folder.
    auto r = RunCli({"import", "OLD/Data.STI", "--save", "w.sbs", "--device", kDemo8}, dir.Path().string());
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
    EXPECT_EQ(dir.Read("a.kdx"), "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\n\r\n//Merged data from " +
                                     dir.File("s") +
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
             "\n"},
        {{"import", dir.File("other.kdx"), "--into", dir.File("a.kdx"), "--save", dir.File("w.sbs")},
         dir.File("a.kdx") + "\n",
         "message: Stimulus: exclamation: configuration testbench's do not match.\n"
         "message: Stimulus: error: Failed to Import stimulus file " + dir.File("other.kdx") + "\n"},
        {{"import", dir.File("bad.ssti"), "--into", dir.File("a.kdx")},
         dir.File("a.kdx") + "\n",
         "message: Stimulus: error: Bad Pin/Register based File Format\n"
         "message: Stimulus: error: Failed to Import stimulus file " + dir.File("bad.ssti") + "\n"},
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

TEST(CliImport, AsynchRowsOfAPstiFileAreKeptBySave) {
    test::CScratchDir dir;
    dir.Write("p.psti", "Clock checked RB0 - 5 7 - checked\nAsynch - RA2 Pulse - - - - one cycle\n");
    auto r = RunCli({"import", dir.File("p.psti"), "--save", dir.File("w.sbs"), "--device", kDemo8});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.File("p.kdx") + "\n");
    const std::string saved = dir.Read("w.sbs");
    EXPECT_NE(saved.find("## ASYNCH\r\nPin\r\nRA2\r\nPulse High\r\n1 cyc\r\none cycle\r\n-1\r\n--\r\n&\r\n"
                         "## ADVANCEDKDX\r\n" + dir.File("p.kdx") + "\r\n0\r\n&\r\n"),
              std::string::npos)
        << saved;
    // The saved workbook brings both back.
    auto g = RunCli({"resave", dir.File("w.sbs"), dir.File("again.sbs"), "--device", kDemo8});
    EXPECT_EQ(g.status, 0) << g.err;
    const std::string again = dir.Read("again.sbs");
    EXPECT_EQ(again.substr(again.find("## ASYNCH")), saved.substr(saved.find("## ASYNCH")));
}

}  // namespace
}  // namespace pulsebook
