#pragma once
// The commands that tell what a device and a workbook hold: the names a
// workbook can use (signals), an empty workbook to start from (new), and what
// a workbook would do silently (check). Each returns the process exit status.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/cli/session.h"

namespace pulsebook::cli {

// ---- signals

// A kind of name a device file lists: a signal-kind code, or the program's
// code or data symbols (no code).
struct CNameKind {
    std::optional<unsigned> code;
    const char* name;     // as --kind and the output spell it ("pin")
    const char* meaning;  // for the help text
};
const std::vector<CNameKind>& NameKinds();

struct CSignalsArgs {
    std::string kind;  // empty: every kind
    std::string format = "text";
};
CLI::App* AddSignalsCommand(CLI::App& app, CSignalsArgs& args);
// Text: "<kind> <name>" per line, kinds in the order of NameKinds(); with a
// kind, its names alone.
int RunSignals(CSession& session, const CSignalsArgs& args, std::ostream& out);

// ---- new

struct CNewArgs {
    std::string output;
    bool force = false;  // replace a file that is there
};
CLI::App* AddNewCommand(CLI::App& app, CNewArgs& args);
int RunNew(CSession& session, const CNewArgs& args, std::ostream& err);

// ---- check

struct CCheckArgs {
    std::string workbook;
    std::string format = "text";
};
CLI::App* AddCheckCommand(CLI::App& app, CCheckArgs& args);
// 0 when nothing was found, 1 with findings (a workbook that does not load is one).
int RunCheck(CSession& session, const CCheckArgs& args, std::ostream& out);

}  // namespace pulsebook::cli
