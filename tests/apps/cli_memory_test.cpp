// Out of memory on the command line: every command, run with its address
// space limited (setrlimit in the child, before exec), either does its work
// or ends with one line and status 1, never with a signal. The pool's
// threads are made or refused under the same limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/apps/cli_run.h"
#include "tests/support/fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PULSEBOOK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PULSEBOOK_SANITIZED 1
#endif

namespace pulsebook {
namespace {

namespace fs = std::filesystem;

#if !defined(PULSEBOOK_SANITIZED)  // the helpers of a test a sanitized build skips
struct CLimitedRun {
    bool exited = false;
    int status = -1;  // the exit status, or the signal when not exited
    std::string err;
};

// Runs the binary with `args` in `cwd`, its address space limited to `limit`
// bytes (none: 0), standard output thrown away.
CLimitedRun RunLimited(const std::vector<std::string>& args, const std::string& cwd, rlim_t limit) {
    const std::string errFile = cwd + "/stderr.txt";
    std::vector<std::string> argv = {PULSEBOOK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (limit) {
            const rlimit r{limit, limit};
            if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(126);
        }
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    int raw_status = 0;
    ::waitpid(child, &raw_status, 0);
    CLimitedRun r;
    r.exited = WIFEXITED(raw_status);
    r.status = r.exited ? WEXITSTATUS(raw_status) : WTERMSIG(raw_status);
    r.err = test::Slurp(errFile);
    return r;
}

std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t at = t.rfind('\n');
    return at == std::string::npos ? t : t.substr(at + 1);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A Pin / Register workbook of `rows` rows and two signals.
std::string BigWorkbook(int rows) {
    std::string text =
        "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1.0.0.1\r\n## FORMAT:  v2.00.01\r\n"
        "## DEVICE:  DEMO8\r\n\r\n## PINREGACTIONS\r\nus\r\nNo Repeat\r\nRB0\r\nPORTC\r\n--\r\n";
    for (int i = 0; i < rows; ++i)
        text += std::to_string(i * 5) + "\r\n" + std::to_string(i & 1) + "\r\n" + std::to_string(i % 90 + 10) +
                "\r\n--\r\n";
    return text + "&\r\n";
}
#endif

TEST(CliMemory, EveryCommandEndsWithOneLineWhenMemoryRunsOut) {
#if defined(PULSEBOOK_SANITIZED)
    // A sanitizer reserves terabytes of address space for its shadow memory:
    // under any limit a sanitized binary cannot even start.
    GTEST_SKIP() << "not under a sanitizer: it reserves more address space than any limit leaves";
#else
    test::CScratchDir dir;
    const std::string device = fs::absolute(test::DevicePath("demo8")).string();
    dir.Write("big.sbs", BigWorkbook(300000));
    std::string ssti, vcd = "$timescale 1us $end\n$var wire 1 ! RB0 $end\n$enddefinitions $end\n";
    for (int i = 1; i <= 200000; ++i) {
        ssti += "1;Cycles;" + std::to_string(i) + ";-;RA0;" + std::to_string(i & 1) + "\n";
        vcd += "#" + std::to_string(i * 3) + "\n" + std::to_string(i & 1) + "!\n";
    }
    dir.Write("big.ssti", ssti);
    dir.Write("big.vcd", vcd);
    dir.Write("big.script", "device " + device + "\nload big.sbs\nsave again.sbs\n");
    const std::vector<std::vector<std::string>> commands = {
        {"generate", "big.sbs"},
        {"generate", "big.sbs", "-o", "out.kdx"},
        {"fire", "big.sbs", "--row", "1"},
        {"resave", "big.sbs", "out.sbs"},
        {"import", "big.ssti", "--save", "imported.sbs"},
        {"script", "big.script"},
        {"signals"},
        {"new", "new.sbs", "--force"},
        {"check", "big.sbs"},
        {"vcd", "big.sbs", "--cycles", "1500000", "-o", "out.vcd"},
        {"vcd-import", "big.vcd", "fromvcd.sbs"},
        {"run", "big.sbs", "--cycles", "1500000", "--vcd", "run.vcd"},
    };
    constexpr rlim_t kMiB = 1u << 20;
    for (auto args : commands) {
        if (args[0] != "script") args.insert(args.end(), {"--device", device});
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        const CLimitedRun free = RunLimited(args, dir.Path().string(), 0);
        ASSERT_TRUE(free.exited) << free.err;
        bool ranOut = false;
        for (const rlim_t limit : {24 * kMiB, 48 * kMiB, 96 * kMiB, 192 * kMiB, 384 * kMiB}) {
            SCOPED_TRACE(std::to_string(limit / kMiB) + " MiB");
            const CLimitedRun r = RunLimited(args, dir.Path().string(), limit);
            ASSERT_TRUE(r.exited) << "signal " << r.status << "\n" << r.err;
            EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
            const std::string last = LastLine(r.err);
            // A read the system refused for want of memory says so with the file's name.
            const bool outOfMemory = last == "pulsebook: out of memory" || last.ends_with(": Cannot allocate memory");
            if (!outOfMemory) {
                EXPECT_EQ(r.status, free.status) << r.err;
                continue;
            }
            ranOut = true;
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_LE(Count(r.err, "out of memory"), 1u) << r.err;
        }
        // The light commands may well run in the smallest limit; the others must have run out at least once.
        const bool light = args[0] == "signals" || args[0] == "new";
        EXPECT_TRUE(ranOut || light);
    }
#endif
}

}  // namespace
}  // namespace pulsebook
