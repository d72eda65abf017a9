#pragma once
// The pulsebook commands. Each returns the process exit status:
// 0 done, 1 the operation failed or produced nothing, 2 bad usage.
#include <iosfwd>
#include <string>
#include <vector>

#include "apps/cli/session.h"

namespace pulsebook::cli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// "-o -": the file's text goes to standard output, its header naming it so.
inline constexpr const char* kStandardOutput = "-";
inline constexpr const char* kStandardOutputName = "(standard output)";

struct CGenerateArgs {
    std::string workbook;
    std::string output;  // empty: Apply and print the testbench; kStandardOutput: the file's text printed
};
int RunGenerate(CSession& session, const CGenerateArgs& args, std::ostream& out);

struct CResaveArgs {
    std::string input, output;
};
int RunResave(CSession& session, const CResaveArgs& args);

struct CFireArgs {
    std::string workbook;
    std::vector<int> rows;  // data rows, counted from 1
    int times = 1;
};
int RunFire(CSession& session, const CFireArgs& args, std::ostream& out);

struct CImportArgs {
    std::string file;  // a KDX file or an older stimulus file
    std::string into;  // attached first, then `file` merged into it; empty: `file` is attached
    std::string save;  // the workbook is saved here afterwards; empty: not saved
};
// Prints the attached KDX file's path.
int RunImport(CSession& session, const CImportArgs& args, std::ostream& out);

struct CScriptArgs {
    std::string file;  // "-": standard input
};
// Builds its own component (the script names the device): no session.
int RunScript(const CScriptArgs& args, std::ostream& out, std::ostream& err);

}  // namespace pulsebook::cli
