// What the command line does with the files it is given that are not what
// they claim to be: merge targets of another device or of no text at all,
// files the Load command does not take, and what a killed save left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "platform/file_io.h"
#include "tests/apps/cli_run.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

namespace fs = std::filesystem;
using test::CRun;
using test::RunCli;

const std::string kDemo8 = fs::absolute(test::DevicePath("demo8")).string();

std::string Testbench(const std::string& device, const std::string& body = "") {
    return "configuration for \"" + device + "\" is\nend configuration;\n\ntestbench for \"" + device +
           "\" is\nbegin\n" + body + "end testbench;\n";
}

// Bytes of no text, the same on every run.
std::string NoiseBytes(size_t n) {
    std::string bytes;
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += static_cast<char>(x & 0xFF);
    }
    return bytes;
}

// The merge target is attached first, and the engine compiles it for the
// device: a testbench of another device and bytes of no text are refused
// with the compiler's reason; a file that compiles but holds no testbench is
// attached, and the merge refuses it. Either way the target is left byte for
// byte and no workbook is saved.
TEST(CliImport, IntoRefusesATargetThatIsNoTestbenchOfTheDevice) {
    struct Case {
        const char* name;
        std::string target;
        std::string reason;  // "TARGET" stands for the target's path
        bool attached;       // the engine took the file: the merge refuses it
    } cases[] = {
        {"another device", Testbench("other"),
         "output: TARGET:1:1: expected a unit for the device \"demo8\", found one for \"other\"\n", false},
        {"random bytes", NoiseBytes(300), "output: TARGET:1:1: expected \"configuration\" or \"testbench\", found",
         false},
        {"no testbench", "configuration for \"demo8\" is\nend configuration;\n",
         "pulsebook: TARGET: it holds no testbench for \"demo8\": nothing is merged into it\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CScratchDir dir;
        const std::string target = dir.File("target.kdx");
        dir.Write("source.kdx", Testbench("demo8", "\tprocess is\n\tbegin\n\t\twait;\n\tend process;\n"));
        dir.Write("target.kdx", c.target);
        const CRun r = RunCli(
            {"import", dir.File("source.kdx"), "--into", target, "--save", dir.File("w.sbs"), "--device", kDemo8});
        EXPECT_EQ(r.status, 1) << r.err;
        std::string reason = c.reason;
        reason.replace(reason.find("TARGET"), 6, target);
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        const char* failed = c.attached ? "message: Stimulus: error: Failed to Import stimulus file "
                                        : "message: Stimulus: error: Failed to attach KDX file.\n";
        EXPECT_NE(r.err.find(failed), std::string::npos) << r.err;
        EXPECT_EQ(dir.Read("target.kdx"), c.target);
        EXPECT_FALSE(fs::exists(dir.File("w.sbs")));
        EXPECT_EQ(r.out, c.attached ? target + "\n" : "");
    }
}

// Load takes a file by the last three characters of its name as they stand;
// the component says nothing of any other file, and the script's transcript
// says it for the host. A FIFO is never opened (the script would hang).
TEST(CliScript, AChosenFileThatLoadDoesNotTakeIsSaid) {
    test::CScratchDir dir;
    const std::string demo = test::Slurp(PULSEBOOK_SOURCE_DIR "/examples/workbooks/demo.sbs");
    dir.Write("DEMO.SBS", demo);
    dir.Write("noext", demo);
    fs::create_directories(dir.File("folder"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    dir.Write("t.script", "device " + kDemo8 + "\nload DEMO.SBS\nload noext\nload folder\nload fifo\nshow state\n");
    const CRun r = RunCli({"script", dir.File("t.script")});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"DEMO.SBS", "noext", "folder", "fifo"})
        EXPECT_NE(r.out.find("host: " + dir.File(name) +
                             ": nothing loaded: a workbook ends in .sbs and a scenario in .stc\n"),
                  std::string::npos)
            << name << "\n"
            << r.out;
    EXPECT_EQ(r.out.find("loaded successfully"), std::string::npos) << r.out;
}

// A save killed half-way leaves its temporary file beside the workbook;
// check removes it (once its process is gone and a minute has passed), says
// so, and leaves everything else as it was.
TEST(CliCheck, RemovesWhatAKilledSaveLeftBesideTheWorkbook) {
    test::CScratchDir dir;
    dir.Write("w.sbs", test::Slurp(PULSEBOOK_SOURCE_DIR "/tests/apps/fixtures/roundtrip.sbs"));
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string leftover = TemporaryNameStart("w.sbs", child) + "Zz012345";
    const std::string running = TemporaryNameStart("w.sbs", ::getpid()) + "Zz012345";
    for (const std::string& name : {leftover, running}) {
        dir.Write(name, "half a save");
        const timespec old[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.File(name).c_str(), old, 0), 0);
    }
    const CRun r = RunCli({"check", dir.File("w.sbs"), "--device", kDemo8});
    EXPECT_NE(r.err.find("pulsebook: removed " + dir.File(leftover) + ", left by a save that did not finish\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.File(leftover)));
    EXPECT_TRUE(fs::exists(dir.File(running)));
    EXPECT_EQ(dir.Read("w.sbs"), test::Slurp(PULSEBOOK_SOURCE_DIR "/tests/apps/fixtures/roundtrip.sbs"));
}

// A carriage return alone inside a line (a cell edited by another tool)
// reads as a blank, as a save writes a line break inside a cell: the
// testbench is the same before and after a save, and has no carriage return.
TEST(CliResave, ALoneCarriageReturnInACellMeansWhatItWillMeanOnceSaved) {
    test::CScratchDir dir;
    std::string text = test::Slurp(PULSEBOOK_SOURCE_DIR "/tests/apps/fixtures/findings.sbs");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"--\n1\nCOND1\nCont\n", "--\n1\nCOND1\r4\nCont\n"},    // a trigger's condition
             {"a pin the device lacks", "a pin\rthe device lacks"},  // a comment
             {"--\n250\n1\n0\n--", "--\n250\n1\n0\r1\n--"},          // a Pin / Register value
         }) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    dir.Write("cr.sbs", text);
    dir.Write("gone.txt", "1\n");  // the fixture's data file, so that every command succeeds
    const auto generate = [&](const std::string& name) {
        const CRun r = RunCli({"generate", dir.File(name), "--device", kDemo8, "-q"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string before = generate("cr.sbs");
    ASSERT_EQ(RunCli({"resave", dir.File("cr.sbs"), dir.File("saved.sbs"), "--device", kDemo8, "-q"}).status, 0);
    EXPECT_EQ(generate("saved.sbs"), before);
    EXPECT_EQ(before.find('\r'), std::string::npos);
    EXPECT_NE(before.find("COND1 4: process is"), std::string::npos) << before;
    ASSERT_EQ(RunCli({"resave", dir.File("saved.sbs"), dir.File("again.sbs"), "--device", kDemo8, "-q"}).status, 0);
    EXPECT_EQ(dir.Read("again.sbs"), dir.Read("saved.sbs"));
    EXPECT_NE(dir.Read("saved.sbs").find("a pin the device lacks\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pulsebook
