// The KDX side of check: a KDX file alone, and the KDX file a workbook has
// attached, parsed and checked against the device with every error at its
// line and column, as a process: exit status, standard output and error.
#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/cli_run.h"

namespace pulsebook {
namespace {

using test::RunCli;

const std::string kDemo8 = test::DevicePath("demo8");

TEST(CliCheck, AKdxFileAloneGivesEveryErrorWithItsLineAndColumn) {
    test::CScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> at;  // "LINE:COL" of each error, in order
    } cases[] = {
        {"end.kdx",
         "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        wait;\nend testbench;\n",
         {"6:5"}},
        {"type.kdx",
         "testbench for \"demo8\" is\nbegin\n    process is\n        variable n : integer;\n    begin\n"
         "        wait until n;\n        wait;\n    end process;\nend testbench;\n",
         {"6:20"}},
        {"signal.kdx",
         "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        NOPE <= '1';\n        RB0 <= '1';\n"
         "        MISSING <= '0';\n        wait;\n    end process;\nend testbench;\n",
         {"5:9", "7:9"}},
        {"string.kdx",
         "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        report \"open;\n        wait;\n"
         "    end process;\nend testbench;\n",
         {"5:16"}},
        {"nul.kdx", std::string("testbench for \"demo8\" is\nbegin\n  \0\nend testbench;\n", 45), {"3:3"}},
    };
    for (const Case& c : cases) {
        dir.Write(c.name, c.text);
        const auto r = RunCli({"check", dir.File(c.name), "--device", kDemo8});
        EXPECT_EQ(r.status, 1) << c.name;
        // The count on standard error, so that status 1 does not go without a word there.
        const auto errors = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_EQ(r.err, "pulsebook check: " + std::to_string(errors) + (errors == 1 ? " error\n" : " errors\n"))
            << c.name;
        size_t from = 0;
        for (const std::string& at : c.at) {
            const size_t found = r.out.find(dir.File(c.name) + ":" + at + ": ", from);
            EXPECT_NE(found, std::string::npos) << c.name << " " << at << "\n" << r.out;
            from = found == std::string::npos ? from : found + 1;
        }
    }
    dir.Write("good.kdx",
              "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        RB0 <= '1';\n"
              "        wait;\n    end process;\nend testbench;\n");
    const auto good = RunCli({"check", dir.File("good.kdx"), "--device", kDemo8});
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_EQ(good.out, "");
}

TEST(CliCheck, TheKdxFileAWorkbookHasAttachedIsCheckedToo) {
    test::CScratchDir dir;
    dir.Write("a.kdx",
              "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        NOPE <= '1';\n"
              "        wait for 3 furlongs;\n    end process;\nend testbench;\n");
    dir.Write("w.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
              "## DEVICE:  DEMO8\r\n\r\n## ADVANCEDKDX\r\n" +
                  dir.File("a.kdx") + "\r\n0\r\n&\r\n");
    const auto r = RunCli({"check", dir.File("w.sbs"), "--device", kDemo8, "--quiet"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("pulsebook check: ", 0), 0u) << r.err;
    const std::string prefix = "ADVANCEDKDX: " + dir.File("a.kdx") + ":";
    EXPECT_EQ(r.out.rfind(prefix +
                              "5:9: expected a pin, register or bit field of the device before \"<=\", found "
                              "\"NOPE\"\n" +
                              prefix + "6:",
                          0),
              0u)
        << r.out;

    dir.Write("a.kdx",
              "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        RB0 <= '1';\n"
              "        wait;\n    end process;\nend testbench;\n");
    const auto clean = RunCli({"check", dir.File("w.sbs"), "--device", kDemo8, "--quiet"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out, "");
}

}  // namespace
}  // namespace pulsebook
