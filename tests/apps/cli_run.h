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

// Runs the binary with `args` from `cwd` (the test's own folder when empty),
// with the assignments of `env` ("NAME=value") before it.
inline CRun RunCli(const std::vector<std::string>& args, const std::string& cwd = {},
                   const std::vector<std::string>& env = {}) {
    CScratchDir io;
    std::string cmd = cwd.empty() ? "" : "cd " + Quote(cwd) + " && ";
    for (const auto& e : env) cmd += e + " ";
    cmd += Quote(PULSEBOOK_CLI);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(io.File("out")) + " 2>" + Quote(io.File("err")) + " </dev/null";
    const int raw = std::system(cmd.c_str());
    CRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(io.File("out"));
    r.err = Slurp(io.File("err"));
    return r;
}

}  // namespace pulsebook::test
