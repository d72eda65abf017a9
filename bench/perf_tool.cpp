// pulsebook_perf: the two helpers of tools/perf.sh.
//   pulsebook_perf workbook ROWS FILE        writes the big workbook of ROWS rows
//   pulsebook_perf run OUT CMD [ARGS...]     runs CMD with its standard output in
//                                            OUT and prints "SECONDS PEAK_KB STATUS"
//   pulsebook_perf read FILE                 reads FILE whole (the floor of the next)
//   pulsebook_perf kdx FILE DEVICE           reads FILE whole, parses and checks it
//                                            against the device file; its faults on
//                                            standard error, exit 1 when it has any
//   pulsebook_perf simrun KDX DEVICE CYCLES  compiles the testbench KDX for the
//                                            device file DEVICE and runs it to
//                                            cycle CYCLES on the signal target
//                                            (exit 1 on any error)
// The run times the child from fork to exit and takes its peak resident set
// from wait4, so the command and its cat floor are measured the same way.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/big_workbook.h"
#include "host/bench/device_file.h"
#include "host/sim/device_facts.h"
#include "kdx/compile.h"
#include "platform/file_io.h"
#include "sim/engine.h"
#include "sim/signal_target.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: pulsebook_perf workbook ROWS FILE\n       pulsebook_perf run OUT CMD [ARGS...]\n"
                 "       pulsebook_perf read FILE\n       pulsebook_perf kdx FILE DEVICE\n"
                 "       pulsebook_perf simrun KDX DEVICE CYCLES\n");
    return 2;
}

int WriteWorkbook(const char* rows, const char* path) {
    const long n = std::strtol(rows, nullptr, 10);
    if (n < 0 || n > 100000000) return Usage();
    if (!pulsebook::WriteFileAtomic(path, pulsebook::BigPinRegWorkbook(static_cast<int>(n)))) {
        std::fprintf(stderr, "pulsebook_perf: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

int SimRun(const char* kdx, const char* device, const char* cycles) {
    const pulsebook::Result<std::string> text = pulsebook::ReadWholeFile(kdx);
    if (!text) {
        std::fprintf(stderr, "pulsebook_perf: %s\n", text.error().message.c_str());
        return 1;
    }
    const pulsebook::kdx::CDeviceFacts facts = pulsebook::DeviceFactsOf(pulsebook::LoadDeviceFile(device));
    pulsebook::sim::CSignalTarget target;
    pulsebook::sim::CEngine engine(target, facts);
    engine.OnError([](const pulsebook::sim::CRunError& e) { std::fprintf(stderr, "%s\n", e.Text().c_str()); });
    const pulsebook::sim::CLoadResult loaded = engine.Load(*text, kdx);
    for (const std::string& e : loaded.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!loaded.ok) return 1;
    return engine.RunUntil(std::strtoull(cycles, nullptr, 10)) == pulsebook::sim::ERunEnd::Error ? 1 : 0;
}

int Run(const char* out, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
        ::close(fd);
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.4f %ld %d\n", seconds, usage.ru_maxrss, code);
    return 0;
}

int Read(const char* path) {
    const auto block = pulsebook::ReadWholeFileBlock(path);
    if (!block) return 1;
    std::printf("%zu\n", block->View().size());
    return 0;
}

int Kdx(const char* path, const char* device) {
    const pulsebook::kdx::CDeviceFacts facts = pulsebook::DeviceFactsOf(pulsebook::LoadDeviceFile(device));
    const auto block = pulsebook::ReadWholeFileBlock(path);
    if (!block) return 1;
    const auto result = pulsebook::kdx::CompileKdx(block->View(), path, facts);
    for (const auto& d : result.diagnostics) std::fprintf(stderr, "%s\n", d.Text().c_str());
    std::printf("%zu\n", block->View().size());
    return result.Ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "workbook") == 0) return WriteWorkbook(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "run") == 0) return Run(argv[2], argv + 3);
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "kdx") == 0) return Kdx(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "simrun") == 0) return SimRun(argv[2], argv[3], argv[4]);
    return Usage();
}
