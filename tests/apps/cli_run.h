#pragma once
// Runs the pulsebook binary as a process, as scripts do: its exit status,
// standard output and standard error, each whole.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/support/fixture.h"

namespace pulsebook::test {

struct CRun {
    int status = -1;
    std::string out, err;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// `s` as one word of a POSIX shell command.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The shell command that runs the binary with `args`. A run that hangs is
// killed after a minute (status 137) instead of hanging the test.
inline std::string CliCommand(const std::vector<std::string>& args) {
    std::string cmd = "timeout -s KILL 60 " + Quote(PULSEBOOK_CLI);
    for (const auto& a : args) cmd += " " + Quote(a);
    return cmd;
}

// Runs a shell command line, capturing what it writes to standard output and
// standard error (unless it redirects them itself).
inline CRun RunShell(const std::string& command) {
    CScratchDir io;
    const std::string cmd = "{ " + command + " ; } >" + Quote(io.File("out")) + " 2>" + Quote(io.File("err"));
    const int raw = std::system(cmd.c_str());
    CRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(io.File("out"));
    r.err = Slurp(io.File("err"));
    return r;
}

// Runs the binary with `args` from `cwd` (the test's own folder when empty),
// with the assignments of `env` ("NAME=value") before it and nothing on its
// standard input.
inline CRun RunCli(const std::vector<std::string>& args, const std::string& cwd = {},
                   const std::vector<std::string>& env = {}) {
    std::string cmd = cwd.empty() ? "" : "cd " + Quote(cwd) + " && ";
    for (const auto& e : env) cmd += e + " ";
    return RunShell(cmd + CliCommand(args) + " </dev/null");
}

}  // namespace pulsebook::test
